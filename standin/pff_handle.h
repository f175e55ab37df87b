// standin/pff_handle.h: POSIX only. Owners of libpff's handles, so that every path out of a
// read, a thrown exception included, frees what libpff handed out.
#pragma once

#include <libpff.h>

#include <memory>

namespace standin {

// Frees a libpff object through its `Free(&p, error)` function.
template <class T, int (*Free)(T**, libpff_error_t**)>
struct CPffFree {
  void operator()(T* p) const noexcept { (void)Free(&p, nullptr); }
};

template <class T, int (*Free)(T**, libpff_error_t**)>
using CPffHandle = std::unique_ptr<T, CPffFree<T, Free>>;

using CPffItem = CPffHandle<libpff_item_t, &::libpff_item_free>;
using CPffRecordSet = CPffHandle<libpff_record_set_t, &::libpff_record_set_free>;
using CPffRecordEntry = CPffHandle<libpff_record_entry_t, &::libpff_record_entry_free>;
// A file initialised but not (or not yet) opened.
using CPffNewFile = CPffHandle<libpff_file_t, &::libpff_file_free>;

struct CPffErrorFree {
  void operator()(libpff_error_t* p) const noexcept { ::libpff_error_free(&p); }
};
using CPffError = std::unique_ptr<libpff_error_t, CPffErrorFree>;

// An open file: closed, then freed.
struct CPffFileClose {
  void operator()(libpff_file_t* p) const noexcept {
    (void)::libpff_file_close(p, nullptr);
    (void)::libpff_file_free(&p, nullptr);
  }
};
using CPffFile = std::unique_ptr<libpff_file_t, CPffFileClose>;

// The `T**` out-parameter of a libpff call, for an owner: the owner takes what the call gave
// when the full expression of the call ends. A call that gives nothing leaves the owner as it
// was, so one owner may receive from several calls of one expression (errors of a chain of
// `&&`).
template <class THandle>
class COutPtr {
 public:
  explicit COutPtr(THandle& handle) noexcept : m_handle(handle) {}
  ~COutPtr() {
    if (m_p != nullptr) m_handle.reset(m_p);
  }
  COutPtr(const COutPtr&) = delete;
  COutPtr& operator=(const COutPtr&) = delete;
  operator typename THandle::pointer *() noexcept { return &m_p; }

 private:
  THandle& m_handle;
  typename THandle::pointer m_p = nullptr;
};

template <class THandle>
COutPtr<THandle> OutPtr(THandle& handle) noexcept {
  return COutPtr<THandle>(handle);
}

}  // namespace standin
