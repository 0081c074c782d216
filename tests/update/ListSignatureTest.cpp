/*
 * Tests the public key setting and the signature check of the patch list with fresh libsodium key
 * pairs. The first two tests turn a key into text and back and refuse malformed text with a
 * telling message. The others write a list to disk, sign bytes in memory and let
 * VerifyListSignature compare the file with the signature. A bad signature comes back as a verdict
 * with a reason, whereas a list that cannot be read raises EInOutError.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"
#include "update/list/ListSignature.h"

namespace tarn {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct KeyPair {
  ListPublicKey publicKey;
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

  KeyPair() {
    // sodium_init returns 0 the first time and 1 when already initialised, which happens as soon
    // as a second pair is made; only a negative value is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey.data(), secretKey);
  }

  std::string Sign(std::string_view message) const {
    // Sized beforehand because libsodium writes straight into the buffer. The length output is
    // left null, as a detached signature always has crypto_sign_BYTES bytes.
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey);
    return signature;
  }
};

TEST(PublicKeySetting, ReadsBackWhatItFormats) {
  const KeyPair pair;
  const std::string text = FormatPublicKey(pair.publicKey);
  // 32 key bytes make 11 base64 groups of four characters, the last one padded with a single '='.
  EXPECT_EQ(text.size(), 44u);
  for (const std::string& value : {text, "  " + text + "\t"}) {
    const auto parsed = ParsePublicKey(value);
    ASSERT_TRUE(parsed.Key) << parsed.Error;
    EXPECT_EQ(*parsed.Key, pair.publicKey);
  }
}

TEST(PublicKeySetting, RefusesAnythingButOneKey) {
  const std::string good = FormatPublicKey(KeyPair().publicKey);
  std::string urlSafe = good;
  // '-' exists only in the URL-safe alphabet. The length stays 44, so the refusal must come from
  // the decoding and not from the length check.
  urlSafe[0] = '-';
  std::string unpadded = good;
  // Overwrites the closing '=' and again keeps 44 characters.
  unpadded.back() = 'A';
  const struct {
    const char* label;
    std::string value;
    const char* says;
  } cases[] = {
      {"empty", "", "empty"},
      {"blank", "   ", "empty"},
      {"short", good.substr(0, 43), "44 characters"},
      {"long", good + "A", "44 characters"},
      {"two keys", good + " " + good, "44 characters"},
      {"hex", std::string(64, 'a'), "44 characters"},
      {"url-safe alphabet", urlSafe, "not a base64"},
      {"no padding", unpadded, "not a base64"},
      {"space inside", good.substr(0, 20) + " " + good.substr(21), "not a base64"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParsePublicKey(c.value);
    EXPECT_FALSE(parsed.Key) << c.label;
    EXPECT_THAT(parsed.Error, HasSubstr(c.says)) << c.label;
  }
}

struct ListSignatureTest : ::testing::Test {
  test::TempDir dir;
  KeyPair publisher;
  // The CR LF line ends are part of the signed bytes; a case below serves the same lines with bare
  // LF and must be refused.
  const std::string list = "[settings]\r\nRev|3\r\nSerial|9\r\n[/settings]\r\n";

  // Only names the path; a test has to write the list there before it calls Verify.
  std::string ListPath() const { return dir.SystemPath() + "files.lst"; }

  SignatureVerdict Verify(const ListPublicKey& key, const std::string& signature) const {
    return VerifyListSignature(key, ListPath(), signature);
  }
};

TEST_F(ListSignatureTest, AcceptsTheListAsSigned) {
  test::WriteFile(dir / "files.lst", list);
  const auto verdict = Verify(publisher.publicKey, publisher.Sign(list));
  EXPECT_TRUE(verdict.Valid()) << verdict.Reason;
  EXPECT_EQ(verdict.Reason, "");
}

TEST_F(ListSignatureTest, RefusesEveryOtherListAndSignature) {
  const KeyPair stranger;
  std::string flipped = publisher.Sign(list);
  // Flips one bit and keeps the length, so the signature is well formed but wrong.
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  // kMalformed stands for a signature of the wrong length, such as 88 characters of text in place
  // of 64 raw bytes; kWrong for one of the right length that does not fit the key or the list.
  const struct {
    const char* label;
    std::string served;  // the list's bytes
    std::string signature;
    SignatureCheck check;
  } cases[] = {
      {"empty signature", list, "", SignatureCheck::kMalformed},
      {"one byte short", list, publisher.Sign(list).substr(1), SignatureCheck::kMalformed},
      {"one byte over", list, publisher.Sign(list) + "x", SignatureCheck::kMalformed},
      {"signature as text", list, std::string(88, 'A'), SignatureCheck::kMalformed},
      {"another key", list, stranger.Sign(list), SignatureCheck::kWrong},
      {"a changed bit", list, flipped, SignatureCheck::kWrong},
      {"another list", list + "[files_normal]\r\n", publisher.Sign(list), SignatureCheck::kWrong},
      {"line ends changed", "[settings]\nRev|3\nSerial|9\n[/settings]\n", publisher.Sign(list),
       SignatureCheck::kWrong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::WriteFile(dir / "files.lst", c.served);
    const auto verdict = Verify(publisher.publicKey, c.signature);
    EXPECT_FALSE(verdict.Valid());
    EXPECT_EQ(verdict.Check, c.check);
    EXPECT_THAT(verdict.Reason, StartsWith("patch list signature invalid: "));
  }
}

TEST_F(ListSignatureTest, AListThatCannotBeReadIsAnError) {
  // Nothing has written files.lst in this test's own folder, so even a correct signature must end
  // in an exception, not in a verdict.
  EXPECT_THROW(Verify(publisher.publicKey, publisher.Sign(list)), EInOutError);
}

}  // namespace
}  // namespace tarn
