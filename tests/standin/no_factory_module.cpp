// tests/standin/no_factory_module.cpp: a module that loads but exports no object factory.
extern "C" __attribute__((visibility("default"))) int ZedovovaSomethingElse() { return 1; }
