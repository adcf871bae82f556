// The same typed store over both media: the SQLite file of native builds and
// the browser's one record (run here over an in-memory storage).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "SaveStoreTestSupport.h"

namespace {

using Engine::LookupStatus;
using Engine::SaveStore;

// The medium is a base class that supplies Store() and Reopen(). Because that base depends on the
// template parameter, the tests must reach inherited members through this->.
template <typename Medium>
class SaveMediumTest : public ::testing::Test, public Medium {
 protected:
  // As a member it is built after the Medium base and destroyed before it, so it does not span the
  // base's own construction and destruction.
  Engine::LogCapture log_;
};

using Media = ::testing::Types<SaveStoreTesting::SqliteFile, SaveStoreTesting::BrowserRecord>;
// Instantiates every TYPED_TEST below once per medium, so an expectation added here has to hold
// for both.
TYPED_TEST_SUITE(SaveMediumTest, Media);

TYPED_TEST(SaveMediumTest, EveryTypeSurvivesReopening) {
  // The explicit length keeps the constructor from stopping at the embedded NUL. The 34 bytes
  // count ï as two bytes in UTF-8 and include the literal's own terminator, so the value also ends
  // in a NUL.
  const std::string text("naïve \"quoted\" \\ \n \0 after a NUL", 34);
  const std::vector<std::int32_t> ints{0, -1, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
  const std::vector<float> floats{-1.0f,
                                  -0.0f,
                                  0.1f,
                                  83.456f,
                                  std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
  SaveStore& store = this->Store();
  ASSERT_TRUE(store.SaveInt("int", std::numeric_limits<std::int32_t>::min()));
  ASSERT_TRUE(store.SaveBool("true", true));
  ASSERT_TRUE(store.SaveBool("false", false));
  ASSERT_TRUE(store.SaveString("string", text));
  ASSERT_TRUE(store.SaveString("", ""));
  ASSERT_TRUE(store.SaveIntList("ints", ints));
  ASSERT_TRUE(store.SaveFloatList("floats", floats));
  ASSERT_TRUE(store.SaveIntList("no ints", {}));
  // NaN is kept out of the floats list because it compares unequal to itself and would fail the
  // element comparison below.
  ASSERT_TRUE(store.SaveFloatList("nan", std::vector<float>{std::nanf("")}));

  SaveStore& reopened = this->Reopen();
  // The defaults passed to these loads differ from the saved values, so a silent fall back to the
  // default would fail the test.
  EXPECT_EQ(reopened.LoadInt("int", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(reopened.LoadBool("true", false));
  EXPECT_FALSE(reopened.LoadBool("false", true));
  EXPECT_EQ(reopened.LoadString("string", ""), text);
  // An empty key is a key like the others, and the Found status tells its stored empty text apart
  // from a missing entry.
  EXPECT_EQ(reopened.TryLoadString("").status, LookupStatus::Found);
  EXPECT_EQ(reopened.LoadString("", "x"), "");
  EXPECT_EQ(reopened.LoadIntList("ints", {}), ints);
  const auto loaded = reopened.LoadFloatList("floats", {});
  ASSERT_EQ(loaded.size(), floats.size());
  for (std::size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(loaded[i], floats[i]) << i;
    // -0.0f == 0.0f is true, so only the sign bit shows whether the minus sign of the second
    // element survived.
    EXPECT_EQ(std::signbit(loaded[i]), std::signbit(floats[i])) << i;
  }
  const auto noInts = reopened.TryLoadIntList("no ints");
  EXPECT_EQ(noInts.status, LookupStatus::Found);
  EXPECT_TRUE(noInts.value.empty());
  const auto nan = reopened.LoadFloatList("nan", {});
  ASSERT_EQ(nan.size(), 1u);
  EXPECT_TRUE(std::isnan(nan[0]));
  EXPECT_TRUE(this->log_.Messages().empty());
}

TYPED_TEST(SaveMediumTest, TypesDoNotMixAndTheLatestSaveWins) {
  SaveStore& store = this->Store();
  EXPECT_EQ(store.TryLoadInt("absent").status, LookupStatus::Absent);
  EXPECT_EQ(store.LoadFloatList("absent", {-1.0f, -1.0f}), (std::vector<float>{-1.0f, -1.0f}));

  ASSERT_TRUE(store.SaveBool("bool", true));
  ASSERT_TRUE(store.SaveInt("int", 1));
  ASSERT_TRUE(store.SaveString("string", "1"));
  ASSERT_TRUE(store.SaveIntList("ints", std::vector<std::int32_t>{1}));
  ASSERT_TRUE(store.SaveFloatList("floats", std::vector<float>{1.0f}));
  EXPECT_EQ(store.TryLoadInt("bool").status, LookupStatus::WrongType);
  // The stored true is not turned into 1: a load with the wrong type returns the caller's default,
  // just as a missing key does.
  EXPECT_EQ(store.LoadInt("bool", 5), 5);
  EXPECT_EQ(store.TryLoadBool("int").status, LookupStatus::WrongType);
  EXPECT_EQ(store.TryLoadInt("string").status, LookupStatus::WrongType);
  EXPECT_EQ(store.TryLoadString("int").status, LookupStatus::WrongType);
  EXPECT_EQ(store.TryLoadFloatList("ints").status, LookupStatus::WrongType);
  EXPECT_EQ(store.LoadIntList("floats", {9}), (std::vector<std::int32_t>{9}));

  ASSERT_TRUE(store.SaveInt("int", 2));
  // The new save replaces the type together with the value, so the key no longer answers as a bool
  // after reopening.
  ASSERT_TRUE(store.SaveString("bool", "now a string"));
  SaveStore& reopened = this->Reopen();
  EXPECT_EQ(reopened.LoadInt("int", 0), 2);
  EXPECT_EQ(reopened.TryLoadBool("bool").status, LookupStatus::WrongType);
  EXPECT_EQ(reopened.LoadString("bool", ""), "now a string");
}

TYPED_TEST(SaveMediumTest, KeysAreDataNeverCode) {
  // Holds the characters that would end a quoted literal, a statement or a braced record if keys
  // were pasted into text instead of being bound or escaped.
  const std::string hostile = "x'); DROP TABLE entries; --\"}";
  // ?1 is an SQLite parameter marker and %s a printf conversion; both must come back as plain
  // characters.
  const std::string quoted = "it's \"quoted\" ?1 %s";
  SaveStore& store = this->Store();
  ASSERT_TRUE(store.SaveInt("x", 1));
  ASSERT_TRUE(store.SaveInt(hostile, 2));
  ASSERT_TRUE(store.SaveString(quoted, hostile));
  ASSERT_TRUE(store.SaveInt("it's", 3));

  SaveStore& reopened = this->Reopen();
  EXPECT_EQ(reopened.LoadInt("x", 0), 1);
  EXPECT_EQ(reopened.LoadInt(hostile, 0), 2);
  EXPECT_EQ(reopened.LoadString(quoted, ""), hostile);
  EXPECT_EQ(reopened.LoadInt("it's", 0), 3);
  // A key cut off at its apostrophe would have been stored as "it" and would be found here.
  EXPECT_EQ(reopened.TryLoadInt("it").status, LookupStatus::Absent);
}

TYPED_TEST(SaveMediumTest, ABatchCommitsAllOrNothing) {
  SaveStore& store = this->Store();
  ASSERT_TRUE(store.SaveInt("kept", 1));
  {
    // This batch leaves its scope without Commit, which must undo both the changed key and the new
    // one.
    SaveStore::Batch abandoned(store);
    ASSERT_TRUE(store.SaveInt("kept", 2));
    ASSERT_TRUE(store.SaveString("new", "x"));
    EXPECT_EQ(store.LoadInt("kept", 0), 2);  // the batch reads its own saves
  }
  EXPECT_EQ(store.LoadInt("kept", 0), 1);
  EXPECT_EQ(store.TryLoadString("new").status, LookupStatus::Absent);

  {
    // The results of the single saves are not checked here; the outer Commit and the values read
    // after reopening cover them.
    SaveStore::Batch batch(store);
    store.SaveInt("kept", 3);
    {
      SaveStore::Batch inner(store);  // joins the outer one
      store.SaveString("new", "y");
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(batch.Commit());
  }
  // Reading through a reopened store shows that the commit reached the medium and not just the
  // state of the open store.
  SaveStore& reopened = this->Reopen();
  EXPECT_EQ(reopened.LoadInt("kept", 0), 3);
  EXPECT_EQ(reopened.LoadString("new", ""), "y");
}

}  // namespace
