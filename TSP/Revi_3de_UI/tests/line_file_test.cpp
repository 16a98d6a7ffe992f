// The line file: written from the Line devices page's rows, read back into the store, and read
// whole and checked before the store changes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "TSP/Revi_3de_UI/settings.h"
#include "platform/state_root.h"

namespace revi3de_ui {
namespace {

// The tests drive CSettings::ExportLines and ImportLines against a real file below the state root.
// A test sets up stations or rows, lets the export write the file or writes the bytes itself, and
// then compares the returned count, the reported line and the store's stations with what it
// expects. The fixture's store is shared by both directions, so a round trip has to empty it
// between export and import.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before an import opens it.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One station as plain values: the defaulted comparison lets whole lists be compared, and gtest
// finds PrintTo to show a readable row when they differ.
struct Row {
  std::string number;
  std::string name;
  DWORD flags;
  bool operator==(const Row&) const = default;
  friend void PrintTo(const Row& r, std::ostream* out) {
    *out << '"' << r.number << "\" \"" << r.name << "\" " << r.flags;
  }
};

// Stands in for the page's grid. at() throws when the export asks for a row beyond the list, so a
// wrong row count fails the test instead of reading past the end.
class FakeRows : public ILineRows {
 public:
  explicit FakeRows(std::vector<Row> rows) : rows_(std::move(rows)) {}
  CString GetRowCallNumber(int row) override { return rows_.at(static_cast<size_t>(row)).number; }
  CString GetRowName(int row) override { return rows_.at(static_cast<size_t>(row)).name; }
  DWORD GetRowFlags(int row) override { return rows_.at(static_cast<size_t>(row)).flags; }

 private:
  std::vector<Row> rows_;
};

class LineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.AddStation(new revi3de::CStation);  // the neutral line
    store.GetStation(0)->cntLink = 0;
    // NumStations leaves out the neutral line, so it is 0 although the store already holds one
    // entry.
    store.m_settings.NumStations = 0;
  }
  // The stations after the neutral line.
  std::vector<Row> Stations() {
    std::vector<Row> rows;
    // Index 0 is the neutral line, hence the start at 1 and the inclusive end.
    for (int i = 1; i <= store.m_settings.NumStations; ++i) {
      rows.push_back({store.GetStationID(i), store.GetStationName(i), store.GetStationFlag(i)});
    }
    return rows;
  }
  int Import(const std::string& bytes, char separator, int& line) {
    WriteAll(path, bytes);
    return CSettings(&store).ImportLines(path.c_str(), separator, line);
  }

  const std::string path = platform::StateRoot() + "/lines.txt";
  revi3de::CZevoReg store;
};

TEST_F(LineFileTest, RoundTripsWithEverySeparator) {
  const std::vector<Row> page = {{"---", "", 0},
                                 {"101", "Anna", 0},
                                 {"*12#", "Bert", 2},
                                 {"4711", "Cora", 6},
                                 {"102", "Dora", 0xFFFFFFFF}};
  for (char separator : {' ', '\t', ';', '|', '$', '%'}) {
    store.RemoveAllStations();
    // The export takes its row count from NumStations plus the neutral line: 4 gives rows 0 to 4
    // and the result 5, although the unused "---" row writes no line.
    store.m_settings.NumStations = 4;  // the page's rows stand for the stations
    FakeRows rows(page);
    ASSERT_EQ(CSettings(&store).ExportLines(path.c_str(), separator, rows), 5);
    store.m_settings.NumStations = 0;
    // A value no import reports, so the check for 0 below proves that a successful import sets it.
    int line = -7;
    EXPECT_EQ(CSettings(&store).ImportLines(path.c_str(), separator, line), 4) << separator;
    EXPECT_EQ(line, 0);
    EXPECT_EQ(Stations(), std::vector<Row>(page.begin() + 1, page.end())) << int(separator);
  }
  // The file is left from the last pass, with '%'. Flags are written as signed numbers: 0xFFFFFFFF
  // becomes -1 and reads back as the same bits.
  EXPECT_EQ(ReadAll(path), "101%Anna%0\r\n*12#%Bert%2\r\n4711%Cora%6\r\n102%Dora%-1\r\n");
}

TEST_F(LineFileTest, AnExportWithoutStationsIsAnEmptyFile) {
  store.RemoveAllStations();
  // With -1 the row count comes to 0, so the empty row list is never asked for a row.
  store.m_settings.NumStations = -1;
  FakeRows rows({});
  EXPECT_EQ(CSettings(&store).ExportLines(path.c_str(), ' ', rows), 0);
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(CSettings(&store).ExportLines("/nonexistent/dir/lines.txt", ' ', rows), -1);
}

// The result counts the lines taken, not the stations added. A run of separators counts as one, so
// "101;;2" has only two fields and 2 becomes the name. Flags that don't start with a number become
// 0, as "Maria" does in the first case.
TEST_F(LineFileTest, HowLinesAreRead) {
  const struct {
    const char* what;
    const char* bytes;
    char separator;
    int result;
    std::vector<Row> stations;
  } cases[] = {
      {"a two-word name with the blank as separator",
       "101 Anna Maria 2\r\n",
       ' ',
       1,
       {{"101", "Anna", 0}}},
      {"an empty name: the flags become the name", "101;;2\r\n", ';', 1, {{"101", "2", 0}}},
      {"leading blanks and runs of separators",
       "   101;;; Anna ;;2\r\n",
       ';',
       1,
       {{"101", "Anna ", 2}}},
      {"unused rows are taken but add nothing",
       "---;x;0\r\n101;A;0\r\n",
       ';',
       2,
       {{"101", "A", 0}}},
      {"empty lines are not taken", "\r\n101;A;0\r\n\r\n;B;1\r\n", ';', 1, {{"101", "A", 0}}},
      {"twelve characters are enough", "123456789012;A;0\r\n", ';', 1, {{"123456789012", "A", 0}}},
      {"no final line break", "101;A;1\r\n102;B;2", ';', 2, {{"101", "A", 1}, {"102", "B", 2}}},
      {"duplicates are appended twice",
       "101;A;0\n101;B;0\n",
       ';',
       2,
       {{"101", "A", 0}, {"101", "B", 0}}},
      {"flags without a number", "101;A;x7\r\n", ';', 1, {{"101", "A", 0}}},
      {"negative flags", "101;A;-2\r\n", ';', 1, {{"101", "A", 0xFFFFFFFE}}},
      {"an empty file", "", ';', 0, {}},
  };
  for (const auto& c : cases) {
    store.RemoveAllStations();
    int line = -7;
    EXPECT_EQ(Import(c.bytes, c.separator, line), c.result) << c.what;
    EXPECT_EQ(line, 0) << c.what;
    EXPECT_EQ(Stations(), c.stations) << c.what;
  }
}

TEST_F(LineFileTest, AFailingFileChangesNothingAndNamesItsLine) {
  std::string tooMany;
  // The numbers run from 1000 to 6000, all distinct and short, so only the station limit can
  // reject this file.
  for (int i = 0; i < 5001; ++i) tooMany += std::to_string(1000 + i) + ";N;0\r\n";
  std::string unusedBeyond;
  for (int i = 0; i < 5000; ++i) unusedBeyond += std::to_string(1000 + i) + ";N;0\r\n";
  unusedBeyond += "---;x;0\r\n";
  const struct {
    const char* what;
    std::string bytes;
    int line;
  } cases[] = {
      {"a letter in the call number", "101;A;0\r\n1x2;B;0\r\n", 2},
      {"thirteen characters", "101;A;0\r\n1234567890123;B;0\r\n", 2},
      {"a plus sign", "+49;A;0\r\n", 1},
      {"empty lines do not count", "101;A;0\r\n\r\n\r\n10b;B;0\r\n", 2},
      {"a first line without separator or break", "101", 1},
      {"the 5001st station", tooMany, 5001},
  };
  for (const auto& c : cases) {
    store.RemoveAllStations();
    // Index -1 appends. This station makes a partial import or an early removal visible.
    store.SetStation(-1, "900", "Kept", 2);
    int line = 0;
    bool removed = false;
    WriteAll(path, c.bytes);
    // The callback runs only once the whole file has passed, so a result of -2 must leave removed
    // false.
    EXPECT_EQ(CSettings(&store).ImportLines(path.c_str(), ';', line, [&] { removed = true; }), -2)
        << c.what;
    // The reported number skips empty lines: "10b" stands on the fourth physical line but is
    // reported as 2.
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_FALSE(removed) << c.what;  // the page keeps its rows
    EXPECT_EQ(Stations(), (std::vector<Row>{{"900", "Kept", 2}})) << c.what;
  }
  // 5000 stations and an unused row beyond them pass.
  store.RemoveAllStations();
  int line = 0;
  // The limit applies to stations, so the unused row still counts as taken: 5001 lines, 5000
  // stations.
  EXPECT_EQ(Import(unusedBeyond, ';', line), 5001);
  EXPECT_EQ(store.m_settings.NumStations, 5000);
}

TEST_F(LineFileTest, AFilePassedIsAppendedAfterThePageRemovedItsRows) {
  store.SetStation(-1, "900", "Old", 0);
  int line = 0;
  WriteAll(path, "101;A;0\r\n");
  // Removing the old rows is the callback's job. It runs between the check and the append, so
  // index 1 is still "Old" here and the new station then takes its place.
  const int result = CSettings(&store).ImportLines(path.c_str(), ';', line, [&] {
    EXPECT_EQ(Stations().size(), 1u);  // nothing appended yet
    store.RemoveStation(1);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Stations(), (std::vector<Row>{{"101", "A", 0}}));
  // A file that cannot be opened gives -1, distinct from the -2 of a rejected one.
  EXPECT_EQ(CSettings(&store).ImportLines((path + ".missing").c_str(), ';', line), -1);
}

TEST_F(LineFileTest, ALineLongerThanAPieceIsReadAsSeveralLines) {
  // 299 characters make a piece: the name's tail comes as a line of its own, whose "field 1"
  // (the tail's letters) is no call number.
  const std::string name(320, 'n');
  int line = 0;
  EXPECT_EQ(Import("101;" + name + ";0\r\n", ';', line), -2);
  EXPECT_EQ(line, 2);
  const std::string digits(300, '5');
  EXPECT_EQ(Import("101;A;0\r\n" + digits + "\r\n", ';', line), -2);  // 299 digits: too long
  EXPECT_EQ(line, 2);
}

}  // namespace
}  // namespace revi3de_ui
