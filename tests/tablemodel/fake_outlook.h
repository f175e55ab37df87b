// tests/tablemodel/fake_outlook.h: small fake automation objects: items, collections, folders.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automation/dispatch.h"
#include "automation/dispids.h"
#include "automation/variant.h"

namespace fake {

using automation::DispatchPtr;
using automation::DispId;
using automation::Variant;

// An automation object that answers property gets and method calls by DISPID from a map,
// optionally acts as a collection (Count, Item(i)), and raises an automation error for members
// marked as failing and for members it does not have.
class CObject : public automation::Dispatch {
 public:
  // A new object held by the returned pointer; `*ppSelf` (optional) is left pointing at it.
  static DispatchPtr New(CObject** ppSelf = nullptr) {
    auto* p = new CObject();
    if (ppSelf != nullptr) *ppSelf = p;
    return DispatchPtr::Adopt(p);
  }

  void AddRef() noexcept override { ++m_nRefs; }
  void Release() noexcept override {
    if (--m_nRefs == 0) delete this;
  }

  Variant Invoke(DispId nDispId, automation::InvokeKind,
                 const std::vector<Variant>& args) override {
    ++m_calls[nDispId];
    m_lastArgs[nDispId] = args;
    if (m_failing.count(nDispId) != 0)
      throw automation::AutomationError(automation::kE_Fail, "The operation failed.");
    if (m_bCollection && nDispId == automation::dispid::kCount)
      return Variant::I4(static_cast<std::int32_t>(m_items.size()));
    if (m_bCollection && nDispId == automation::dispid::kItem) {
      std::int32_t i = args.empty() ? 0 : args[0].GetI4();
      if (m_failingItems.count(i) != 0)
        throw automation::AutomationError(automation::kDispE_Exception,
                                          "The item cannot be opened.");
      if (i < 1 || static_cast<std::size_t>(i) > m_items.size())
        throw automation::AutomationError(automation::kDispE_BadIndex,
                                          "Array index out of bounds.");
      return Variant::Object(m_items[static_cast<std::size_t>(i) - 1]);
    }
    auto it = m_properties.find(nDispId);
    if (it == m_properties.end())
      throw automation::AutomationError(automation::kDispE_MemberNotFound, "Unknown name.");
    return it->second;
  }

  CObject& Set(DispId nDispId, Variant value) {
    m_properties[nDispId] = std::move(value);
    return *this;
  }
  CObject& Fail(DispId nDispId) {
    m_failing.insert(nDispId);
    return *this;
  }
  // Makes the collection's Item(nIndex) (1-based) raise, as for an item its store cannot open.
  CObject& FailItem(std::int32_t nIndex) {
    m_failingItems.insert(nIndex);
    return *this;
  }
  CObject& Add(DispatchPtr item) {
    m_bCollection = true;
    m_items.push_back(std::move(item));
    return *this;
  }
  CObject& MakeCollection() {
    m_bCollection = true;
    return *this;
  }
  int Calls(DispId nDispId) const {
    auto it = m_calls.find(nDispId);
    return it == m_calls.end() ? 0 : it->second;
  }
  const std::vector<Variant>& LastArgs(DispId nDispId) { return m_lastArgs[nDispId]; }

 private:
  CObject() = default;
  ~CObject() override = default;

  long m_nRefs = 1;
  bool m_bCollection = false;
  std::vector<DispatchPtr> m_items;
  std::map<DispId, Variant> m_properties;
  std::set<DispId> m_failing;
  std::set<std::int32_t> m_failingItems;
  std::map<DispId, int> m_calls;
  std::map<DispId, std::vector<Variant>> m_lastArgs;
};

inline Variant Text(const std::string& ascii) {
  return Variant::Bstr(std::u16string(ascii.begin(), ascii.end()));
}

// An array of strings (VT_ARRAY | VT_BSTR).
inline Variant Strings(const std::vector<std::string>& texts) {
  automation::SafeArray array;
  array.m_nElementType = automation::VT_BSTR;
  for (const std::string& text : texts) array.m_elements.push_back(Text(text));
  return Variant::Array(std::move(array));
}

// A user property: Name, Type and Value.
inline DispatchPtr UserProperty(const std::string& name, std::int32_t nType, Variant value) {
  CObject* p = nullptr;
  DispatchPtr object = CObject::New(&p);
  p->Set(automation::dispid::kName, Text(name))
      .Set(automation::dispid::kType, Variant::I4(nType))
      .Set(automation::dispid::kValue, std::move(value));
  return object;
}

// A collection of the given objects.
inline DispatchPtr Collection(std::vector<DispatchPtr> items, CObject** ppSelf = nullptr) {
  CObject* p = nullptr;
  DispatchPtr object = CObject::New(&p);
  p->MakeCollection();
  for (DispatchPtr& item : items) p->Add(std::move(item));
  if (ppSelf != nullptr) *ppSelf = p;
  return object;
}

// An item with the given properties and user properties (an empty UserProperties collection
// when none are given).
inline DispatchPtr Item(std::vector<std::pair<DispId, Variant>> properties,
                        std::vector<DispatchPtr> userProperties = {}, CObject** ppSelf = nullptr) {
  CObject* p = nullptr;
  DispatchPtr object = CObject::New(&p);
  for (auto& property : properties) p->Set(property.first, std::move(property.second));
  p->Set(automation::dispid::kUserProperties,
         Variant::Object(Collection(std::move(userProperties))));
  if (ppSelf != nullptr) *ppSelf = p;
  return object;
}

// A NameSpace whose GetFolderFromID answers a folder holding `items` as its Items.
inline DispatchPtr NameSpaceWith(DispatchPtr items, CObject** ppNameSpace = nullptr) {
  CObject* pFolder = nullptr;
  DispatchPtr folder = CObject::New(&pFolder);
  pFolder->Set(automation::dispid::kItems, Variant::Object(std::move(items)));
  CObject* pNameSpace = nullptr;
  DispatchPtr nameSpace = CObject::New(&pNameSpace);
  pNameSpace->Set(automation::dispid::kGetFolderFromID, Variant::Object(std::move(folder)));
  if (ppNameSpace != nullptr) *ppNameSpace = pNameSpace;
  return nameSpace;
}

// The OLE date of a calendar date and time of day (days since 1899-12-30), computed with the
// civil-from-days algorithm, independently of the code under test.
inline double OleDate(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0,
                      int nSecond = 0) {
  auto daysFromCivil = [](long y, long m, long d) {
    y -= m <= 2 ? 1 : 0;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  double dDays =
      static_cast<double>(daysFromCivil(nYear, nMonth, nDay) - daysFromCivil(1899, 12, 30));
  return dDays + (nHour * 3600 + nMinute * 60 + nSecond) / 86400.0;
}

}  // namespace fake
