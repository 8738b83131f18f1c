#include "album/common/XmlText.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapesOnlyAngleBracketsAndQuotes) {
  struct Case {
    const char16_t* plain;
    const char16_t* escaped;
  };
  const Case cases[] = {
      {u"", u""},
      {u"Höhe über NN", u"Höhe über NN"},
      {u"a<b>c", u"a&lt;b&gt;c"},
      {u"say \"hi\"", u"say &quot;hi&quot;"},
      {u"Tom & Jerry's", u"Tom & Jerry's"},
      {u"<<\"\">>", u"&lt;&lt;&quot;&quot;&gt;&gt;"},
      {u"&lt; stays", u"&lt; stays"},  // escaping a literal "&lt;" is impossible in these files
  };
  for (const Case& c : cases) {
    const QString plain = QString::fromUtf16(c.plain), escaped = QString::fromUtf16(c.escaped);
    EXPECT_EQ(EscapeXmlText(plain), escaped) << plain.toStdString();
    if (!plain.contains(u"&lt;")) {
      EXPECT_EQ(UnescapeXmlText(escaped), plain) << plain.toStdString();
    }
  }
}

TEST(XmlText, UnescapingLeavesOtherEntitiesAlone) {
  struct Case {
    const char16_t* escaped;
    const char16_t* plain;
  };
  const Case cases[] = {
      {u"a &amp; b", u"a &amp; b"},
      {u"&apos;&#60;&#x3C;", u"&apos;&#60;&#x3C;"},
      {u"&LT;&Gt;", u"&LT;&Gt;"},
      {u"&lt;&gt;&quot;", u"<>\""},
      {u"&&lt;;", u"&<;"},
      {u"&amp;lt;", u"&amp;lt;"},
      {u"&lt", u"&lt"},
      {u"x&quot", u"x&quot"},
      {u"&", u"&"},
      {u"&lt;&lt;", u"<<"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnescapeXmlText(QString::fromUtf16(c.escaped)), QString::fromUtf16(c.plain))
        << QString::fromUtf16(c.escaped).toStdString();
}
