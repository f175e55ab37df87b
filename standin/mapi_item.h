// standin/mapi_item.h: an Outlook item served from a bag of MAPI properties, from any file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/mapi_props.h"
#include "standin/recurrence_blob.h"
#include "standin/store.h"

namespace standin {

// Fills a bag with an item's properties and recipients; throws automation::AutomationError (or
// any std::exception) when the item cannot be decoded.
using BagLoader = std::function<void(CPropertyBag& bag)>;

// The item's kind from its message class (PidTagMessageClass), `nFallback` when it has none.
ItemKind KindOfBag(const CPropertyBag& bag, ItemKind nFallback);

// How many items have been decoded since the process started: items decode only when read,
// which tests observe through this count.
long CountMapiItemsDecoded() noexcept;

// An item that decodes its bag the first time anything is asked of it (Open, when Items.Item
// hands it out). A failed decode makes Open and every read raise an automation error naming
// `strDescription` and what went wrong (GetFault gives it without raising); the kind then
// reads as `nFolderKind`. The item's source is `strSource`, or its description when that is
// empty.
class CMapiItem final : public CStoreItem {
 public:
  CMapiItem(BagLoader loader, ItemKind nFolderKind, std::string strEntryId, unsigned nStoreCodePage,
            std::string strDescription, std::string strSource = {});

  void Open() override;
  ItemKind GetKind() const override;
  bool Raises(const std::string& strMember) const override;
  [[nodiscard]] bool GetProperty(const CPropertyDef& def, automation::Variant& value) override;
  std::size_t GetUserPropertyCount() override;
  CUserPropertyData GetUserProperty(std::size_t nIndex) override;
  bool UserPropertyRaises(std::size_t nIndex, const std::string& strMember) override;
  bool HasRecurrencePattern() override;
  [[nodiscard]] bool GetStoredIsRecurring(bool& bRecurring) override;
  [[nodiscard]] bool GetPatternProperty(const CPropertyDef& def,
                                        automation::Variant& value) override;
  bool PatternRaises(const std::string& strMember) override;
  std::string GetSource() override;
  std::string GetFault() override;
  // Its bag, recipients, converted body and user properties; 0 before the decode and after one
  // that failed.
  std::size_t GetDecodedBytes() override;

  // The decoded bag (decoding it first); throws when it cannot be decoded.
  const CPropertyBag& Bag() const;

 private:
  void Load() const;
  const CPropertyBag& Loaded() const;
  std::string TextOf(const CMapiValue& value) const;
  bool Convert(const CPropertyDef& def, const CMapiValue& value, bool bFloatingDate,
               automation::Variant& result) const;
  bool Text(std::uint16_t nTag, std::string& strText) const;
  // The text of the item's HTML or rich-text body, for an item without a plain-text one; false
  // when it has neither.
  bool BodyText(std::string& strBody) const;
  bool ConvertBody(std::string& strBody) const;
  void LoadUserProperties();
  const CRecurrence* Recurrence();

  mutable BagLoader m_loader;
  ItemKind m_nFolderKind;
  std::string m_strEntryId;
  unsigned m_nStoreCodePage;
  std::string m_strDescription;
  std::string m_strSource;

  mutable bool m_bLoaded = false;
  mutable std::string m_strError;  // set when the decode failed
  mutable CPropertyBag m_bag;
  mutable ItemKind m_nKind = ItemKind::kMail;
  mutable unsigned m_nCodePage = 1252;

  mutable bool m_bBodyRead = false;  // m_strBody and m_bHasBody hold what BodyText gives
  mutable bool m_bHasBody = false;
  mutable std::string m_strBody;

  bool m_bUserPropertiesLoaded = false;
  std::vector<CUserPropertyData> m_userProperties;
  bool m_bRecurrenceDecoded = false;
  std::optional<CRecurrence> m_recurrence;
  std::string m_strRecurrenceError;
};

}  // namespace standin
