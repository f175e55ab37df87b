// tests/language/data_version_module.cpp: a module whose GetResDllVersion is data, not a function:
// calling it would execute the number. The driver must refuse the module without calling it.
extern "C" __attribute__((visibility("default"))) const unsigned GetResDllVersion = 0x07000100u;
