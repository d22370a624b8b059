// Reading site records from real files, one ReadRecord call at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/file.h"
#include "sites/beacon_site.h"
#include "tests/unit/sites/site_files.h"

namespace {

// One record as ReadRecord leaves it; nullptr for a text never set.
struct Record {
    // What ReadRecord returned. False does not mean an empty record: a last line without a line
    // end returns false with all of its fields filled, so the other members are compared in either
    // case.
    bool more;
    const wchar_t* region;
    const wchar_t* country;
    const wchar_t* beacon;
    // Held in 8 bits, so 300 in the file is expected here as 300 - 256 = 44.
    int rate;
    // The file gives the frequency in hertz and the site gives it in kilohertz: 298500 is expected
    // as 298.5.
    double kHz;
    // Both ids are held in 16 bits: 65537 comes back as 1, and -1 as 65535.
    int id;
    int secondId;
};

struct RecordCase {
    const char* legend;
    std::string bytes;
    std::vector<Record> records;  // every ReadRecord call until it returns false
};

// These two lengths sit on either side of the field limit: 255 bytes are stored whole, while 256
// make ReadRecord give up with false.
const std::string k255(255, 'x');
const std::string k256(256, 'x');
const std::wstring kWide255(255, L'x');

// In the first case CR ends the site's record and LF is then read as a line end of its own. That
// second record holds one empty field, so its region is an empty text while country and beacon
// stay unset. A third call meets the end of the file and returns false with nothing set, which is
// why most lists close with a record of nulls and zeros.
const RecordCase kCases[] = {
    {"seven fields ended by CR LF: a site, then an empty record",
     "Region A,Country B,Beacon C,100,298500,451,452\r\n",
     {{true, L"Region A", L"Country B", L"Beacon C", 100, 298.5, 451, 452},
      {true, L"", nullptr, nullptr, 0, 0.0, 0, 0},
      {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"last line without a line end still gives its site",
     "A,B,C,200,313000,1,2",
     {{false, L"A", L"B", L"C", 200, 313.0, 1, 2}}},
    {"file ending right after a comma leaves the last field unset",
     "A,B,C,200,313000,7,",
     {{false, L"A", L"B", L"C", 200, 313.0, 7, 0}}},
    {"three fields: numbers stay 0",
     "A,B,C\n",
     {{true, L"A", L"B", L"C", 0, 0.0, 0, 0}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"more than seven fields: the seventh comma ends the record, the rest is a record of its own",
     "A,B,C,100,300000,5,6,tail,T2,T3,200,290000,8,9\n",
     {{true, L"A", L"B", L"C", 100, 300.0, 5, 6},
      {true, L"tail", L"T2", L"T3", 200, 290.0, 8, 9},
      {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"rate 256 keeps its low 8 bits, 0",
     "A,B,C,256,300000,1,2\n",
     {{true, L"A", L"B", L"C", 0, 300.0, 1, 2}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"rate 300 keeps its low 8 bits, 44",
     "A,B,C,300,300000,1,2\n",
     {{true, L"A", L"B", L"C", 44, 300.0, 1, 2}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"ids above 65535 and negative ids keep their low 16 bits",
     "A,B,C,100,300000,65537,-1\n",
     {{true, L"A", L"B", L"C", 100, 300.0, 1, 65535}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"numbers: leading blanks and a sign are read, digits end at the first other byte",
     "A,B,C, +100,298500kHz,12abc,x\n",
     {{true, L"A", L"B", L"C", 100, 298.5, 12, 0}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"a header line has rate 0",
     "Region,Country,Beacon,Rate,Frequency,ID,ID2\n",
     {{true, L"Region", L"Country", L"Beacon", 0, 0.0, 0, 0}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"empty fields are stored as empty texts",
     ",,,100,,,\n",
     {{true, L"", L"", L"", 100, 0.0, 0, 0}, {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"a CR alone ends a record",
     "A,B,C,100,300000,1,2\rD,E,F,200,301000,3,4\r",
     {{true, L"A", L"B", L"C", 100, 300.0, 1, 2},
      {true, L"D", L"E", L"F", 200, 301.0, 3, 4},
      {false, nullptr, nullptr, nullptr, 0, 0.0, 0, 0}}},
    {"a field of 256 bytes stops reading and is not stored",
     "A,B," + k256 + ",100,300000,1,2\nD,E,F,200,301000,3,4\n",
     {{false, L"A", L"B", nullptr, 0, 0.0, 0, 0}}},
    {"a number field of 256 bytes stops reading after the texts",
     "A,B,C,100," + k256 + "\n",
     {{false, L"A", L"B", L"C", 100, 0.0, 0, 0}}},
};


// Keeps an unset text (nullptr) apart from an empty one, which a plain string comparison could not
// do. The ASSERT returns from this helper only, so it guards the string comparison below it while
// the caller goes on to the other fields.
void ExpectText(const wchar_t* actual, const wchar_t* expected, const char* what) {
    if (!expected) {
        EXPECT_EQ(actual, nullptr) << what;
    } else {
        ASSERT_NE(actual, nullptr) << what;
        EXPECT_STREQ(actual, expected) << what;
    }
}

// Writes the bytes to a file, opens it by its device path and makes one ReadRecord call for each
// expected record. Where the list ends before a record with more == false, the rest of the file is
// left unread, so such a list says nothing about how the file ends.
void ExpectRecords(const TempPrefix& prefix, const std::string& legend, const std::string& bytes,
                   const std::vector<Record>& expected) {
    SCOPED_TRACE(legend);
    PutFile(prefix, "MyDevice/DGPSSites.csv", bytes);
    kvCFile file;
    // A failed open leaves this function only, so the caller still runs its remaining cases.
    ASSERT_TRUE(file.Open(L"\\MyDevice\\DGPSSites.csv"));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const Record& want = expected[i];
        // A new site for each call, so a field the record lacks shows its initial null or 0 and
        // not the value of the record before.
        kvCBeaconSite site;
        EXPECT_EQ(site.ReadRecord(file) != FALSE, want.more);
        ExpectText(site.GetRegion(), want.region, "region");
        ExpectText(site.GetCountry(), want.country, "country");
        ExpectText(site.GetBeacon(), want.beacon, "beacon");
        EXPECT_EQ(site.GetMskRate(), want.rate);
        EXPECT_DOUBLE_EQ(site.GetFrequency(), want.kHz);
        EXPECT_EQ(site.GetStationId(), want.id);
        EXPECT_EQ(site.GetSecondStationId(), want.secondId);
        // The reader has ended or given up once a call returns false, so no further record is
        // asked for.
        if (!want.more) break;
    }
}

}  // namespace

TEST(BeaconSiteRecord, ReadsTheCasesOfTheSiteFile) {
    TempPrefix prefix;
    UseUtf8Locale();
    // Each case overwrites the same file in the one prefix; the legend passed along tells which
    // case failed.
    for (const RecordCase& c : kCases) ExpectRecords(prefix, c.legend, c.bytes, c.records);
}

TEST(BeaconSiteRecord, FieldOf255BytesIsStoredWhole) {
    TempPrefix prefix;
    ExpectRecords(prefix, "255-byte beacon name", "A,B," + k255 + ",100,300000,1,2\n",
                  {{true, L"A", L"B", kWide255.c_str(), 100, 300.0, 1, 2}});
    // 254 letters and one byte E9 make 255 bytes, the longest field that is stored. The lone E9 is
    // not valid UTF-8 and is expected as U+00E9, so the limit and the conversion are tested at the
    // same position.
    const std::wstring latin = std::wstring(254, L'x') + L"\u00e9";
    ExpectRecords(prefix, "255-byte name ending in a byte that is not ASCII",
                  "A,B," + std::string(254, 'x') + "\xe9,100,300000,1,2\n",
                  {{true, L"A", L"B", latin.c_str(), 100, 300.0, 1, 2}});
}

TEST(BeaconSiteRecord, TextsConvertFromUtf8AndUnconvertibleBytesBecomeLatin1) {
    TempPrefix prefix;
    UseUtf8Locale();
    // The second line mixes both kinds of text: E9 alone becomes U+00E9, while E2 80 99 in the
    // next field is valid UTF-8 and becomes the single character U+2019. The fallback in one field
    // must not affect its neighbour.
    ExpectRecords(prefix, "UTF-8 and a stray byte",
                  "Europe,Norway,Vard\xc3\xb8,100,300000,1,2\nEurope,Caf\xe9,Ra\xe2\x80\x99s,100,300000,3,4\n",
                  {{true, L"Europe", L"Norway", L"Vard\u00f8", 100, 300.0, 1, 2},
                   {true, L"Europe", L"Caf\u00e9", L"Ra\u2019s", 100, 300.0, 3, 4}});
}

TEST(BeaconSiteRecord, SettersKeepTheirBitWidths) {
    kvCBeaconSite site;
    // Each value has bits above the width of its field: 0x1FF keeps 0xFF in 8 bits, and 0x12345
    // keeps 0x2345 in 16.
    site.SetMskRate(0x1FF);
    site.SetStationId(0x12345);
    site.SetSecondStationId(0xFFFFFFFF);
    EXPECT_EQ(site.GetMskRate(), 0xFF);
    EXPECT_EQ(site.GetStationId(), 0x2345);
    EXPECT_EQ(site.GetSecondStationId(), 0xFFFF);
    // The seven fields are numbered 0 to 6, so 7 and -1 lie just outside at each end. The second
    // id is the last field, and it must still hold 0xFFFF afterwards.
    site.SetField(7, "99");  // ignored
    site.SetField(-1, "99");
    EXPECT_EQ(site.GetSecondStationId(), 0xFFFF);
}

TEST(BeaconSiteRecord, CopyIsIndependentOfItsSource) {
    kvCBeaconSite source;
    source.SetRegion(L"Europe");
    source.SetCountry(L"Germany");
    source.SetBeacon(L"Helgoland");
    source.SetMskRate(100);
    source.SetFrequency(313.0);
    source.SetStationId(491);
    source.SetSecondStationId(492);

    kvCBeaconSite copy;
    copy.CopyFrom(source);
    copy.SetRegion(L"Asia");
    // The argument points at the text the setter is about to replace, so the old text has to stay
    // readable until it has been taken over.
    copy.SetBeacon(copy.GetBeacon());  // setting a text from itself is safe
    EXPECT_STREQ(source.GetRegion(), L"Europe");
    EXPECT_STREQ(copy.GetRegion(), L"Asia");
    EXPECT_STREQ(copy.GetCountry(), L"Germany");
    EXPECT_STREQ(copy.GetBeacon(), L"Helgoland");
    // Compares the pointers, not the characters: the copy must hold its country in storage of its
    // own, although the text is the same.
    EXPECT_NE(copy.GetCountry(), source.GetCountry());
    EXPECT_EQ(copy.GetMskRate(), 100);
    EXPECT_DOUBLE_EQ(copy.GetFrequency(), 313.0);
    EXPECT_EQ(copy.GetStationId(), 491);
    EXPECT_EQ(copy.GetSecondStationId(), 492);

    // Copying a new record clears every field, texts included.
    kvCBeaconSite empty;
    copy.CopyFrom(empty);
    EXPECT_EQ(copy.GetRegion(), nullptr);
    EXPECT_EQ(copy.GetBeacon(), nullptr);
    EXPECT_EQ(copy.GetStationId(), 0);
}
