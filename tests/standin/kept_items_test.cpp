// tests/standin/kept_items_test.cpp: what an Items collection keeps, charged to the budget.
#include "standin/kept_items.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An item that holds as many decoded bytes as the test says.
class CSizedItem final : public standin::CStoreItem {
 public:
  explicit CSizedItem(std::size_t nBytes) : m_nBytes(nBytes) {}
  std::size_t GetDecodedBytes() override { return m_nBytes; }
  bool Raises(const std::string&) const override { return false; }
  standin::ItemKind GetKind() const override { return standin::ItemKind::kMail; }
  bool GetProperty(const standin::CPropertyDef&, automation::Variant&) override { return false; }
  std::size_t GetUserPropertyCount() override { return 0; }
  standin::CUserPropertyData GetUserProperty(std::size_t) override { return {}; }
  bool UserPropertyRaises(std::size_t, const std::string&) override { return false; }
  bool HasRecurrencePattern() override { return false; }
  bool GetStoredIsRecurring(bool&) override { return false; }
  bool GetPatternProperty(const standin::CPropertyDef&, automation::Variant&) override {
    return false;
  }
  bool PatternRaises(const std::string&) override { return false; }
  std::size_t m_nBytes;
};

class KeptItemsTest : public ::testing::Test {
 protected:
  // What other collections of the process keep stays kept; the tests have 1000 bytes more.
  void SetUp() override { standin::SetKeptItemsBudget(m_nBase + 1000); }
  void TearDown() override { standin::SetKeptItemsBudget(standin::kKeptItemsBudget); }
  std::size_t Kept() const { return standin::KeptItemsBytes() - m_nBase; }
  const std::size_t m_nBase = standin::KeptItemsBytes();
};

TEST_F(KeptItemsTest, ItemsAreKeptWhileTheyFitAndGivenBackWithTheirCollection) {
  auto pA = std::make_shared<CSizedItem>(600);
  auto pB = std::make_shared<CSizedItem>(500);
  auto pC = std::make_shared<CSizedItem>(400);
  auto pNothing = std::make_shared<CSizedItem>(0);
  {
    standin::CKeptItems kept;
    kept.Offer(0, pA);
    kept.Offer(1, pB);        // 1100 bytes would not fit
    kept.Offer(2, pC);        // 1000 fit exactly
    kept.Offer(3, pNothing);  // holds nothing decoded: not worth keeping
    kept.Offer(0, pB);        // the first offer stands
    EXPECT_EQ(kept.Find(0), pA);
    EXPECT_EQ(kept.Find(1), nullptr);
    EXPECT_EQ(kept.Find(2), pC);
    EXPECT_EQ(kept.Find(3), nullptr);
    EXPECT_EQ(Kept(), 1000u);
    // A second collection shares the budget: nothing of it is left.
    standin::CKeptItems other;
    other.Offer(0, std::make_shared<CSizedItem>(1));
    EXPECT_EQ(other.Count(), 0u);
  }
  EXPECT_EQ(Kept(), 0u);
}

TEST_F(KeptItemsTest, AnItemThatGrewIsChargedAgainOrLetGo) {
  standin::CKeptItems kept;
  auto pA = std::make_shared<CSizedItem>(300);
  auto pB = std::make_shared<CSizedItem>(300);
  kept.Offer(0, pA);
  kept.Offer(1, pB);
  pA->m_nBytes = 500;  // its body converted since
  EXPECT_EQ(kept.Find(0), pA);
  EXPECT_EQ(Kept(), 800u);
  pB->m_nBytes = 600;  // 1100 in all: served this once, no longer kept, its bytes given back
  EXPECT_EQ(kept.Find(1), pB);
  EXPECT_EQ(kept.Find(1), nullptr);
  EXPECT_EQ(kept.Count(), 1u);
  EXPECT_EQ(Kept(), 500u);
}

}  // namespace
