// standin/kept_items.cpp: the items an Items collection keeps, within the process's budget.
#include "standin/kept_items.h"

#include <atomic>

namespace standin {
namespace {

std::atomic<std::size_t> g_nBudget{kKeptItemsBudget};
std::atomic<std::size_t> g_nKept{0};

// Takes `nBytes` from the budget when they fit in what is left.
bool Charge(std::size_t nBytes) noexcept {
  std::size_t nKept = g_nKept.load();
  do {
    if (nBytes > g_nBudget.load() || nKept > g_nBudget.load() - nBytes) return false;
  } while (!g_nKept.compare_exchange_weak(nKept, nKept + nBytes));
  return true;
}

void Refund(std::size_t nBytes) noexcept { g_nKept.fetch_sub(nBytes); }

}  // namespace

CKeptItems::~CKeptItems() {
  for (const auto& kept : m_items) Refund(kept.second.m_nCharged);
}

std::shared_ptr<CStoreItem> CKeptItems::Find(std::size_t nIndex) {
  const auto found = m_items.find(nIndex);
  if (found == m_items.end()) return nullptr;
  CKept& kept = found->second;
  const std::size_t nNow = kept.m_pItem->GetDecodedBytes();
  if (nNow > kept.m_nCharged) {
    if (!Charge(nNow - kept.m_nCharged)) {
      // Served this once more, but no longer kept: it holds more than the budget has left.
      std::shared_ptr<CStoreItem> pItem = std::move(kept.m_pItem);
      Refund(kept.m_nCharged);
      m_items.erase(found);
      return pItem;
    }
    kept.m_nCharged = nNow;
  }
  return kept.m_pItem;
}

void CKeptItems::Offer(std::size_t nIndex, const std::shared_ptr<CStoreItem>& pItem) {
  const std::size_t nBytes = pItem->GetDecodedBytes();
  if (nBytes == 0 || m_items.count(nIndex) != 0 || !Charge(nBytes)) return;
  m_items.emplace(nIndex, CKept{pItem, nBytes});
}

void SetKeptItemsBudget(std::size_t nBytes) noexcept { g_nBudget = nBytes; }

std::size_t KeptItemsBytes() noexcept { return g_nKept.load(); }

}  // namespace standin
