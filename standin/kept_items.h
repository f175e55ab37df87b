// standin/kept_items.h: the items an Items collection keeps for its later asks.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "standin/store.h"

namespace standin {

// A table asks an Items collection for every item in its field-list pass and again in its read,
// and an item of a file store decodes its properties anew each time the store makes it. The
// collection therefore keeps the items it has opened, while what they hold of their decoding
// (CStoreItem::GetDecodedBytes) fits a budget shared by the whole process. Once the budget is
// spent no more are kept: a later pass asks in the same order, so dropping the first items to
// keep the last would gain nothing. What a collection keeps is given back when it goes.
//
// Not thread-safe: one collection answers one caller at a time (the budget itself is).
class CKeptItems {
 public:
  CKeptItems() = default;
  CKeptItems(const CKeptItems&) = delete;
  CKeptItems& operator=(const CKeptItems&) = delete;
  ~CKeptItems();

  // The item kept at `nIndex`, or null. An item that has grown since it was kept (its body
  // converted, its pattern decoded) is charged again; one that no longer fits is let go.
  std::shared_ptr<CStoreItem> Find(std::size_t nIndex);
  // Keeps `pItem`, just opened, at `nIndex` when its decoded bytes fit what is left.
  void Offer(std::size_t nIndex, const std::shared_ptr<CStoreItem>& pItem);

  std::size_t Count() const { return m_items.size(); }

 private:
  struct CKept {
    std::shared_ptr<CStoreItem> m_pItem;
    std::size_t m_nCharged = 0;
  };
  std::unordered_map<std::size_t, CKept> m_items;
};

// The bytes every collection of the process may keep together (kKeptItemsBudget by default),
// and those kept now; tests set a budget of their own.
constexpr std::size_t kKeptItemsBudget = std::size_t{64} << 20;
void SetKeptItemsBudget(std::size_t nBytes) noexcept;
std::size_t KeptItemsBytes() noexcept;

}  // namespace standin
