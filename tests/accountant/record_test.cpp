// The 42-byte appointment record as it stands in the month and perpetual files.
#include <gtest/gtest.h>

#include "book_fixture.h"

namespace kelm::test {
namespace {

TEST(AppointmentRecord, FieldsStandAtTheirOffsetsLittleEndian) {
    Record r = item(calendar::pack_date(1985, 3, 15), 1430, "Dentist", accountant::kBusiness | accountant::kAppointment,
                    accountant::kCompleted);
    calendar::parse_amount("1234.56", r.amount);
    r.start = calendar::pack_date(1984, 12, 1);
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    r.write_bytes(bytes);

    std::array<std::uint8_t, accountant::kRecordSize> expected{};
    expected[0] = 0x6F, expected[1] = 0x04;               // 15 March 1985 = 0x046F
    expected[2] = 0x05;                                   // business, appointment
    expected[3] = 0x96, expected[4] = 0x05;               // 1430 = 0x0596
    expected[5] = 0x00, expected[6] = 0x00, expected[7] = 0x00;
    expected[8] = 0x12, expected[9] = 0x34, expected[10] = 0x56;
    std::copy_n("Dentist", 7, expected.begin() + 11);     // NUL and zero fill follow
    expected[39] = 0x81, expected[40] = 0x03;             // 1 December 1984 = 0x0381
    expected[41] = 2;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Record::from_bytes(bytes), r);
}

TEST(AppointmentRecord, DescriptionWithoutNulIsCutTo27Characters) {
    std::array<std::uint8_t, accountant::kRecordSize> bytes{};
    bytes[0] = 0x6F, bytes[1] = 0x04;
    std::fill(bytes.begin() + 11, bytes.begin() + 39, 'x');
    const Record r = Record::from_bytes(bytes);
    EXPECT_EQ(r.text(), std::string(27, 'x'));
    bytes[39] = 0x21;
    EXPECT_EQ(Record::from_bytes(bytes).start, 0x21);  // the next field is not taken into the text
}

}  // namespace
}  // namespace kelm::test
