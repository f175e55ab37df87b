// tests/platform/secret_string_test.cpp: CSecretString keeps its text in one place and wipes it.
#include "platform/secret.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using platform::CSecretString;

static_assert(!std::is_copy_constructible_v<CSecretString> &&
                  !std::is_move_constructible_v<CSecretString> &&
                  !std::is_copy_assignable_v<CSecretString> &&
                  !std::is_move_assignable_v<CSecretString>,
              "a secret is never copied or moved");

TEST(CSecretString, HoldsWhatItIsGiven) {
  CSecretString secret;
  EXPECT_TRUE(secret.IsEmpty());
  secret.Assign("s3cret");
  EXPECT_EQ(secret.Get(), "s3cret");
  secret.Assign("");
  EXPECT_TRUE(secret.IsEmpty());
  const std::string strLong(1000, 'p');
  secret.Assign(strLong);
  EXPECT_EQ(secret.Get(), strLong);
  secret.Assign("short");
  EXPECT_EQ(secret.Get(), "short");
  EXPECT_EQ(CSecretString("x\0y").Get(), "x");
  EXPECT_EQ(CSecretString(std::string("x\0y", 3)).Size(), 3u);
}

TEST(CSecretString, AShortTextIsOnTheHeapFromTheStart) {
  // Held inside the object, a short text would be copied wherever the object's bytes went.
  CSecretString secret("pw");
  const char* pData = secret.Get().data();
  const auto* pObject = reinterpret_cast<const char*>(&secret);
  EXPECT_TRUE(pData < pObject || pData >= pObject + sizeof secret);
}

TEST(CSecretString, GrowingByteByByteKeepsEveryByte) {
  CSecretString secret;
  std::string strExpected;
  for (int i = 0; i < 300; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    secret.Append(c);
    strExpected.push_back(c);
  }
  EXPECT_EQ(secret.Get(), strExpected);
  secret.Reserve(10);  // never shrinks
  EXPECT_EQ(secret.Get(), strExpected);
  secret.Reserve(5000);
  EXPECT_GE(secret.Get().capacity(), 5000u);
  EXPECT_EQ(secret.Get(), strExpected);
}

TEST(CSecretString, ClearWipesTheBytesInPlace) {
  CSecretString secret("password");
  const char* pData = secret.Get().data();
  secret.Clear();
  EXPECT_TRUE(secret.IsEmpty());
  // The buffer stays the object's own, so reading it is no use after free.
  ASSERT_EQ(secret.Get().data(), pData);
  EXPECT_EQ(std::memcmp(pData, "\0\0\0\0\0\0\0\0", 8), 0);
}

}  // namespace
