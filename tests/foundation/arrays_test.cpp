/*
 * Checks the string, number and unique-string arrays: searching, comparing, editing, joining and
 * sorting. Each test builds small arrays and mostly reads the outcome through Join, so one
 * expected text covers content, order and separators together. The tests do not depend on each
 * other; the one piece of shared state is the process locale, which the last test changes and puts
 * back.
 */
#include "foundation/arrays.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

TEST(Arrays, StringArraySearchAndCompare) {
  const STRING_ARRAY hello{QStringLiteral("HELLO"), QStringLiteral("World")};
  // The flag asks for matching case: "ell" is not in "HELLO" until case is ignored.
  EXPECT_FALSE(hello.ContainsSubstring(u"ell", true));
  EXPECT_TRUE(hello.ContainsSubstring(u"ell", false));
  EXPECT_FALSE(STRING_ARRAY().ContainsSubstring(u"ell", false));
  EXPECT_TRUE(hello.Contains(u"world", false));
  EXPECT_FALSE(hello.Contains(u"world", true));
  EXPECT_EQ(hello.IndexOf(u"World"), 1);
  EXPECT_EQ(hello.IndexOf(u"world"), -1);
  EXPECT_EQ(hello.IndexOfNoCase(u"world"), 1);

  const STRING_ARRAY aa{QStringLiteral("a"), QStringLiteral("a")},
      ab{QStringLiteral("a"), QStringLiteral("b")}, a{QStringLiteral("a")};
  // The check runs one way and ignores counts: both elements of aa are found in ab, although the
  // "b" of ab is missing from aa. The next line fails because "b" is not in a.
  EXPECT_TRUE(aa.SameElements(ab));  // membership only
  EXPECT_FALSE(ab.SameElements(a));
  EXPECT_FALSE(aa == ab);
  EXPECT_TRUE(ab != aa);
  STRING_ARRAY copy;
  copy.Add(QStringLiteral("old"));
  copy = ab;
  EXPECT_TRUE(copy == ab);
  // Appending an array to itself must take only the elements it had at the start, even though it
  // grows meanwhile.
  copy += copy;
  EXPECT_EQ(copy.Join(QLatin1Char(',')), QStringLiteral("a,b,a,b"));

  // An array without elements counts as all empty and as all blank. Below, whitespace makes an
  // element blank but not empty.
  EXPECT_TRUE(STRING_ARRAY().AllEmpty());
  EXPECT_TRUE(STRING_ARRAY().AllBlank());
  EXPECT_TRUE((STRING_ARRAY{QString(), QString()}).AllEmpty());
  EXPECT_FALSE((STRING_ARRAY{QString(), QStringLiteral(" \t")}).AllEmpty());
  EXPECT_TRUE((STRING_ARRAY{QString(), QStringLiteral(" \t\r\n")}).AllBlank());
  EXPECT_FALSE((STRING_ARRAY{QStringLiteral(" x ")}).AllBlank());

  // Out-of-range access answers safely.
  EXPECT_TRUE(hello.GetAt(5).isEmpty());
  EXPECT_TRUE(hello[-1].isEmpty());
  STRING_ARRAY edit = hello;
  // Index 2 is one past the end of two elements: setting and removing refuse it, while inserting
  // at 99 appends.
  EXPECT_FALSE(edit.SetAt(2, QStringLiteral("x")));
  EXPECT_FALSE(edit.RemoveAt(2));
  edit.InsertAt(1, QStringLiteral("mid"));
  edit.InsertAt(99, QStringLiteral("end"));
  EXPECT_EQ(edit.Join(u"/", false), QStringLiteral("HELLO/mid/World/end"));
}

TEST(Arrays, StringArrayJoinRemoveTrimSort) {
  EXPECT_EQ(STRING_ARRAY().Join(QLatin1Char(',')), QString());
  // The true asks for a space after each separator; a single element gets neither.
  EXPECT_EQ((STRING_ARRAY{QStringLiteral("one")}).Join(QLatin1Char(','), true), QStringLiteral("one"));
  EXPECT_EQ((STRING_ARRAY{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
                .Join(QLatin1Char(','), true),
            QStringLiteral("a, b, c"));
  EXPECT_EQ((STRING_ARRAY{QStringLiteral("a"), QStringLiteral("b")}).Join(u" - ", false),
            QStringLiteral("a - b"));

  STRING_ARRAY xs{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")};
  EXPECT_FALSE(xs.Remove(u"z", true));
  EXPECT_EQ(xs.GetSize(), 4);
  STRING_ARRAY first = xs;
  // By default only the first match goes, leaving x,y,x. With true every match goes, and the false
  // after it ignores case, so "X" removes all three.
  EXPECT_TRUE(first.Remove(u"x"));
  EXPECT_EQ(first.Join(QLatin1Char(',')), QStringLiteral("x,y,x"));
  EXPECT_TRUE(xs.Remove(u"X", true, false));
  EXPECT_EQ(xs.Join(QLatin1Char(',')), QStringLiteral("y"));

  STRING_ARRAY padded{QStringLiteral("  a \t"), QStringLiteral("\r\nb"), QString()};
  // The result is the number of elements, not of changes: the third is empty already and still
  // counted.
  EXPECT_EQ(padded.TrimAll(), 3);
  EXPECT_EQ(padded.Join(QLatin1Char('|')), QStringLiteral("a|b|"));

  // Rows of a two-column list sort by their second column; equal keys keep their order.
  STRING_ARRAY rows{QStringLiteral("1\tpear"), QStringLiteral("2\tApple"), QStringLiteral("3"),
                    QStringLiteral("4\tapple"), QStringLiteral("5\t_x")};
  // Row 3 has no second column, so its key is empty and comes first. "Apple" and "apple" are equal
  // here and stay in the order 2, 4.
  rows.Sort(1, '\t');
  EXPECT_EQ(rows.Join(QLatin1Char(',')), QStringLiteral("3,5\t_x,2\tApple,4\tapple,1\tpear"));
  // Without a column the whole text is compared, so the leading digits decide.
  rows.Sort();
  EXPECT_EQ(rows.Join(QLatin1Char(',')), QStringLiteral("1\tpear,2\tApple,3,4\tapple,5\t_x"));
  // The comparison folds to lower case, so '_' (0x5F) sorts before every letter.
  STRING_ARRAY words{QStringLiteral("b"), QStringLiteral("_x"), QStringLiteral("A")};
  // Folding to upper case would put "A" (0x41) before the underscore instead.
  words.Sort();
  EXPECT_EQ(words.Join(QLatin1Char(',')), QStringLiteral("_x,A,b"));
}

TEST(Arrays, UniqueStringArray) {
  UNIQUE_STRING_ARRAY2 names;
  // Add returns the new index, or -1 for a duplicate. It tells "ABC" from "abc", while AddNoCase
  // treats "aBc" as present already.
  EXPECT_EQ(names.Add(QStringLiteral("ABC")), 0);
  EXPECT_EQ(names.Add(QStringLiteral("abc")), 1);
  EXPECT_EQ(names.Add(QStringLiteral("abc")), -1);
  EXPECT_EQ(names.AddNoCase(QStringLiteral("aBc")), -1);
  EXPECT_EQ(names.AddNoCase(QStringLiteral("def")), 2);
  EXPECT_EQ(names.GetSize(), 3);
}

TEST(Arrays, TypedArraysJoinAndContain) {
  LONG_ARRAY ids;
  // An empty array does not contain 0, even though reading outside the range answers 0, as
  // GetAt(7) shows below.
  EXPECT_FALSE(ids.Contains(0));
  EXPECT_EQ(ids.Join(QLatin1Char(',')), QString());
  ids.Add(3);
  ids.Add(17);
  ids.Add(-42);
  EXPECT_EQ(ids.Join(QLatin1Char(','), true), QStringLiteral("3, 17, -42"));
  EXPECT_EQ(ids.Join(QLatin1Char(',')), QStringLiteral("3,17,-42"));
  EXPECT_TRUE(ids.Contains(17));
  // Leading blanks are skipped and reading stops at the first character that is no digit.
  EXPECT_EQ(ids.ElementFromText(u"  12abc"), 12);
  LONG_ARRAY other;
  other.Add(99);
  other = ids;
  EXPECT_EQ(other.Join(u";"), QStringLiteral("3;17;-42"));
  EXPECT_EQ(other.GetAt(7), 0);
  EXPECT_FALSE(other.RemoveAt(3));

  // Element texts never follow the process locale.
  ASSERT_TRUE(TEST_ENV::SetCommaDecimalLocale());
  DOUBLE_ARRAY values;
  values.Add(1234.5);
  values.Add(0.126);
  values.Add(-2);
  // Two decimals are written, so 0.126 becomes 0.13 in the text; the stored element is not
  // rounded, as the Contains below shows.
  EXPECT_EQ(values.Join(QLatin1Char(';'), true), QStringLiteral("1234.50; 0.13; -2.00"));
  // The exponent is read and the "x" ends the number: 2.75e1 is 27.5. Parsing by the comma locale
  // would stop at the point and give 2.
  EXPECT_DOUBLE_EQ(values.ElementFromText(u" 2.75e1x"), 27.5);
  EXPECT_TRUE(values.Contains(0.126));
  // The locale belongs to the whole process and would carry over into later tests.
  TEST_ENV::RestoreCLocale();
}
