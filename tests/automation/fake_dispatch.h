// tests/automation/fake_dispatch.h: a scriptable Dispatch object for tests, with counted
// references.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "automation/dispatch.h"

namespace testsupport {

// One call an object received.
struct FakeCall {
  automation::DispId nDispId;
  automation::InvokeKind nKind;
  std::vector<automation::Variant> args;
};

// Answers each (DISPID, kind) with a handler the test sets; anything else raises
// DISP_E_MEMBERNOTFOUND. Counts its references and the objects alive, so tests see leaks and
// double releases.
class CFakeDispatch : public automation::Dispatch {
 public:
  using Handler = std::function<automation::Variant(const std::vector<automation::Variant>&)>;

  // A new object with one reference, held by the returned pointer.
  static automation::DispatchPtr Make() {
    return automation::DispatchPtr::Adopt(new CFakeDispatch);
  }
  static CFakeDispatch& Of(const automation::DispatchPtr& p) {
    return *static_cast<CFakeDispatch*>(p.Get());
  }
  static long& LiveObjects() {
    static long nLive = 0;
    return nLive;
  }

  void On(automation::DispId nDispId, automation::InvokeKind nKind, Handler handler) {
    m_handlers[{nDispId, nKind}] = std::move(handler);
  }
  void OnGet(automation::DispId nDispId, automation::Variant value) {
    On(nDispId, automation::InvokeKind::PropertyGet,
       [value](const std::vector<automation::Variant>&) { return value; });
  }
  // Makes (DISPID, kind) raise `hResult` with `text`.
  void Fail(automation::DispId nDispId, automation::InvokeKind nKind, std::int32_t hResult,
            std::string text) {
    On(nDispId, nKind,
       [hResult, text](const std::vector<automation::Variant>&) -> automation::Variant {
         throw automation::AutomationError(hResult, text);
       });
  }

  const std::vector<FakeCall>& Calls() const { return m_calls; }
  long References() const { return m_nReferences; }

  void AddRef() noexcept override { ++m_nReferences; }
  void Release() noexcept override {
    if (--m_nReferences == 0) delete this;
  }
  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind nKind,
                             const std::vector<automation::Variant>& args) override {
    m_calls.push_back({nDispId, nKind, args});
    auto it = m_handlers.find({nDispId, nKind});
    if (it == m_handlers.end()) {
      throw automation::AutomationError(automation::kDispE_MemberNotFound, "Unknown name.");
    }
    return it->second(args);
  }

 private:
  CFakeDispatch() { ++LiveObjects(); }
  ~CFakeDispatch() override { --LiveObjects(); }

  long m_nReferences = 1;
  std::map<std::pair<automation::DispId, automation::InvokeKind>, Handler> m_handlers;
  std::vector<FakeCall> m_calls;
};

}  // namespace testsupport
