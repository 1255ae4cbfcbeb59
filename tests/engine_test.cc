#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "verinum/verinum.h"

namespace verinum {
namespace {

TEST(DigitCodec, Char2IntReadsDigitsOnly) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(char2int(c), c - '0');
  for (char c : std::string_view("*Xx -/\n\0 a", 10)) EXPECT_EQ(char2int(c), -1) << int(c);
  EXPECT_EQ(char2int(static_cast<char>(0xB2)), -1);
  EXPECT_EQ(char2int(static_cast<char>(0xFF)), -1);
}

TEST(DigitCodec, Int2CharWritesDigitsOnly) {
  for (int v = 0; v <= 9; ++v) EXPECT_EQ(int2char(v), '0' + v);
  for (int v : {-1, 10, 77, -2147483647 - 1}) EXPECT_EQ(int2char(v), '\0') << v;
}

using Validator = int (*)(std::string_view) noexcept;

struct Case {
  std::string_view number;
  int want;
};

void expectAll(Validator validate, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number));
    EXPECT_EQ(validate(c.number), c.want);
  }
}

TEST(Validators, BankCard) {
  expectAll(&ibm_mod10, {
                            // valid
                            {"4111111111111111", CHECK_VALID},
                            {"79927398713", CHECK_VALID},
                            {"0", CHECK_VALID},  // an empty sum, check value 0
                            {"18", CHECK_VALID},
                            // wrong check digit
                            {"5487934592459432", CHECK_INVALID},
                            {"5434872912349929", CHECK_INVALID},
                            {"79927398710", CHECK_INVALID},
                            // no query form, non-digits, empty
                            {"7992739871*", CHECK_INVALID},
                            {"1a17", CHECK_INVALID},
                            {"4111-1111-1111-1111", CHECK_INVALID},
                            {"", CHECK_INVALID},
                        });
}

TEST(Validators, Imei) {
  expectAll(&imei, {
                       {"490154203237518", CHECK_VALID},
                       {"355340045855879", CHECK_INVALID},
                       {"335423492918472", CHECK_INVALID},
                       {"49015420323751*", CHECK_INVALID},  // no query form
                       {"49015420323751", CHECK_BAD_LENGTH},
                       {"4901542032375180", CHECK_BAD_LENGTH},
                       {"4901542032375a8", CHECK_INVALID},
                   });
}

TEST(Validators, Isbn10) {
  expectAll(&isbn_10, {
                          // valid, X and x standing for 10
                          {"0306406152", CHECK_VALID},
                          {"080442957X", CHECK_VALID},
                          {"080442957x", CHECK_VALID},
                          // wrong check digit
                          {"0718345291", CHECK_INVALID},
                          {"0306406153", CHECK_INVALID},
                          {"030640615X", CHECK_INVALID},
                          // query, answers 0..10
                          {"030640615*", 2},
                          {"080442957*", 10},
                          {"000000000*", 0},
                          // length comes first
                          {"03064061*", CHECK_BAD_LENGTH},
                          {"03064061520", CHECK_BAD_LENGTH},
                          {"", CHECK_BAD_LENGTH},
                          // non-digits, the query of one too
                          {"a00000000X", CHECK_INVALID},
                          {"a00000000*", CHECK_INVALID},
                          {"0X06406152", CHECK_INVALID},
                          {"030640615-", CHECK_INVALID},
                      });
}

TEST(Validators, Issn) {
  expectAll(&issn, {
                       {"03785955", CHECK_VALID},
                       {"03178471", CHECK_VALID},
                       {"2434561X", CHECK_VALID},
                       {"2434561x", CHECK_VALID},
                       {"03785956", CHECK_INVALID},
                       {"0378595*", 5},
                       {"2434561*", 10},
                       {"0000000*", 0},
                       {"0378-5955", CHECK_BAD_LENGTH},
                       {"0378595", CHECK_BAD_LENGTH},
                       {"0378 955", CHECK_INVALID},
                   });
}

TEST(Validators, Isbn13AndEanShareTheirRule) {
  for (Validator validate : {&isbn_13, &ean}) {
    expectAll(validate, {
                            {"9780070635463", CHECK_VALID},
                            {"4006381333931", CHECK_VALID},
                            {"9781234582345", CHECK_INVALID},
                            {"9780070635464", CHECK_INVALID},
                            {"978007063546*", 3},
                            {"000000000000*", 0},  // a query answering 0
                            {"978000000002*", 6},
                            {"97800706354*", CHECK_BAD_LENGTH},
                            {"978-0070635463", CHECK_BAD_LENGTH},
                            {"978-007063546", CHECK_INVALID},
                            {"978007063546X", CHECK_INVALID},
                        });
  }
}

TEST(Validators, UpcA) {
  expectAll(&upc_a, {
                        {"036000291452", CHECK_VALID},
                        {"042100005264", CHECK_VALID},
                        {"036000291453", CHECK_INVALID},
                        {"03600029145*", 2},
                        {"00000000000*", 0},
                        {"03600029145", CHECK_BAD_LENGTH},
                        {"0360002914520", CHECK_BAD_LENGTH},
                        {"03600029145a", CHECK_INVALID},
                    });
}

TEST(Validators, UspsMoneyOrder) {
  expectAll(&uspsmo, {
                         {"12345678900", CHECK_VALID},
                         {"10000000001", CHECK_VALID},
                         {"12345678901", CHECK_INVALID},
                         {"1234567890*", 0},  // 45 mod 9
                         {"8888888888*", 8},
                         {"123456789012", CHECK_BAD_LENGTH},  // the 12 digits the help screen announces
                         {"1234567890", CHECK_BAD_LENGTH},
                         {"A000000000X", CHECK_INVALID},
                     });
}

TEST(Validators, Routing) {
  expectAll(&routing, {
                          {"011000015", CHECK_VALID},
                          {"021000021", CHECK_VALID},
                          {"123456789", CHECK_INVALID},  // sum 210, check value 0
                          {"12345678*", 0},
                          {"01100001*", 5},
                          {"02100002*", 1},
                          {"12345678", CHECK_BAD_LENGTH},
                          {"a2000000X", CHECK_INVALID},
                      });
}

TEST(Check, ResultsCarryTheQueryAnswerApartFromTheVerdict) {
  EXPECT_EQ(check(kIsbn13Rule, "000000000000*"), (CheckResult{Verdict::checksum, 0}));
  EXPECT_EQ(check(kIsbn13Rule, "0000000000000"), (CheckResult{Verdict::valid}));
  EXPECT_EQ(check(kIsbn13Rule, "0000000000001"), (CheckResult{Verdict::invalid}));
  EXPECT_EQ(check(kIssnRule, "2434561*"), (CheckResult{Verdict::checksum, 10}));
  EXPECT_EQ(check(kImeiRule, "1"), (CheckResult{Verdict::badLength}));
}

TEST(Check, NumbersWithNulAndHighBytesAreInvalid) {
  EXPECT_EQ(isbn_13(std::string_view("978007063\0"
                                     "463",
                                     13)),
            CHECK_INVALID);
  EXPECT_EQ(ibm_mod10(std::string_view("\0", 1)), CHECK_INVALID);
  EXPECT_EQ(ibm_mod10("\xc3\xa9"), CHECK_INVALID);
}

TEST(Check, OneTooShortOrLongIsBadLengthWhateverItHolds) {
  const CheckRule* rules[] = {&kImeiRule, &kIsbn10Rule, &kIssnRule,   &kIsbn13Rule,
                              &kEanRule,  &kUpcARule,   &kUspsmoRule, &kRoutingRule};
  for (const CheckRule* rule : rules) {
    for (const std::size_t length : {rule->length - 1, rule->length + 1}) {
      for (const char fill : {'0', '*', 'a'}) {
        EXPECT_EQ(check(*rule, std::string(length, fill)).verdict, Verdict::badLength);
      }
    }
  }
}

TEST(LuhnChecksum, IgnoresTheLastCharacter) {
  EXPECT_EQ(ibm_mod10_checksum("7992739871*"), 3);
  EXPECT_EQ(ibm_mod10_checksum("79927398710"), 3);
  EXPECT_EQ(ibm_mod10_checksum("411111111111111?"), 1);
  EXPECT_EQ(ibm_mod10_checksum("5"), 0);
  EXPECT_EQ(ibm_mod10_checksum(""), 0);
}

}  // namespace
}  // namespace verinum
