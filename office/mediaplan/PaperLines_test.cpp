/*
 * Pins the exact wording and punctuation of the paper lines. Most tests walk a table that runs
 * from all fields filled to all fields empty and compare with EXPECT_EQ, so a failing case doesn't
 * stop the ones after it.
 */
#include "office/mediaplan/PaperLines.h"

#include <gtest/gtest.h>

namespace {

// Filled by position, so the braces in the table follow the field order of TMediaPlanOrderFacts:
// client, agent, created, first and last placement.
struct OrderLineCase {
    TMediaPlanOrderFacts facts;
    const char* line;
};

TEST(PaperLinesTest, MediaPlanOrderLineLeavesOutWhatIsEmpty)
{
    // The fourth case joins two rules: an agent of two blanks counts as empty, and a first
    // placement without a last one drops the whole period.
    const OrderLineCase cases[] = {
        {{"Кофейня", "Волна", "01.03.26", "02.03.26", "31.03.26"},
         "Клиент: Кофейня. Агент: Волна. Заказ от 01.03.26, размещение с 02.03.26 по 31.03.26."},
        {{"Кофейня", "", "01.03.26", "02.03.26", "31.03.26"},
         "Клиент: Кофейня. Заказ от 01.03.26, размещение с 02.03.26 по 31.03.26."},
        {{"Кофейня", "", "01.03.26", "", ""}, "Клиент: Кофейня. Заказ от 01.03.26."},
        {{"Кофейня", "  ", "01.03.26", "02.03.26", ""}, "Клиент: Кофейня. Заказ от 01.03.26."},
        {{"", "Волна", "01.03.26", "", ""}, "Агент: Волна. Заказ от 01.03.26."},
        {{"", "", "", "", ""}, ""},
    };
    for (const OrderLineCase& c : cases)
        EXPECT_EQ(MediaPlanOrderLine(c.facts), c.line) << c.line;
}

struct PayerCase {
    TPartyRequisites party;
    const char* line;
};

TEST(PaperLinesTest, PayerRequisitesLineLeavesOutEmptyFields)
{
    // The fourth case starts at the second field and skips the third, which would show a stray
    // separator at the front or a doubled one in the middle.
    const PayerCase cases[] = {
        {{"Киев, ул. Садовая 1", "12345678", "044 111-22-33", "044 111-22-34"},
         "Киев, ул. Садовая 1, ОКПО 12345678, тел. 044 111-22-33, факс 044 111-22-34"},
        {{"Киев", "", "", ""}, "Киев"},
        {{"", "", "", ""}, ""},
        {{"", "12345678", "", "044"}, "ОКПО 12345678, факс 044"},
        {{" ", " ", "044", " "}, "тел. 044"},
    };
    for (const PayerCase& c : cases)
        EXPECT_EQ(PayerRequisitesLine(c.party), c.line) << c.line;
}

struct BankCase {
    const char* account;
    const char* bank;
    const char* mfo;
    const char* okpo;
    const char* line;
};

TEST(PaperLinesTest, BankLineLeavesOutEmptyFields)
{
    // The third case has a bank but no account, so "в" must not appear before the bank's name.
    const BankCase cases[] = {
        {"2600", "Банк «Восток»", "300001", "123",
         "Р/сч 2600 в Банк «Восток», МФО 300001, ОКПО 123"},
        {"2600", "", "", "", "Р/сч 2600"},
        {"", "Банк «Восток»", "300001", "", "Банк «Восток», МФО 300001"},
        {"", "", "", "123", "ОКПО 123"},
        {"", "", "", "", ""},
    };
    for (const BankCase& c : cases)
        EXPECT_EQ(BankLine(c.account, c.bank, c.mfo, c.okpo), c.line) << c.line;
}

TEST(PaperLinesTest, PhoneLineLeavesOutEmptyFields)
{
    // The fax label is lower case after a phone and capitalised when it stands alone.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"111", "222"}, "Тел. 111, факс 222"},
        {{"111", ""}, "Тел. 111"},
        {{"", "222"}, "Факс 222"},
        {{"", ""}, ""},
    };
    for (const auto& [in, line] : cases)
        EXPECT_EQ(PhoneLine(in.first, in.second), line) << line;
}

TEST(PaperLinesTest, PayerIsNamedByTheFullNameWhenTheCardHasOne)
{
    EXPECT_EQ(PayerName("ООО «Кофейня Зерно»", "Кофейня Зерно"), "ООО «Кофейня Зерно»");
    // A full name of blanks counts as missing and gives way to the short one.
    EXPECT_EQ(PayerName("  ", "Кофейня Зерно"), "Кофейня Зерно");
}

}  // namespace
