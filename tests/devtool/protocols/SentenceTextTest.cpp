#include "devtool/protocols/SentenceText.h"

#include <gtest/gtest.h>

TEST(SentenceText, UserTextCanNeitherAddAFieldNorASentence) {
  struct Case {
    std::string typed, sent;
  } const cases[] = {
      {"Jane Doe", "Jane Doe"},
      {"Doe, Jane", "Doe  Jane"},
      {"A*1\r\n$PFMSNP", "A 1   PFMSNP"},
      {std::string("X\0Y\x11\x13\x7f!", 7), "X Y    "},
      {"Zürich", "Zürich"},  // letters of other languages pass unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(SentenceFieldText(c.typed), c.sent) << c.typed;
}

TEST(SentenceText, ChecksumCoversTheBodyInTheAskedCase) {
  // Checksums of sentences a Magellan unit and a Flymaster instrument expect.
  EXPECT_EQ(ChecksummedSentence("PMGNCMD,VERSION"), "$PMGNCMD,VERSION*28\r\n");
  EXPECT_EQ(ChecksummedSentence("PMGNCMD,STOP"), "$PMGNCMD,STOP*6A\r\n");
  EXPECT_EQ(ChecksummedSentence("PFMALT,1800,", HexCase::Lower), "$PFMALT,1800,*0b\r\n");
  EXPECT_EQ(ChecksummedSentence("PFMALT,900,", HexCase::Upper), "$PFMALT,900,*3B\r\n");
}
