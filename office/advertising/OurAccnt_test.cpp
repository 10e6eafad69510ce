#include "office/advertising/OurAccnt.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "office/advertising/AdvClients.h"
#include "office/advertising/AdvTestStation.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/IniLockChild.h"
#include "shared/ZMSetIni.h"

namespace {

class OurAccntTest : public ::testing::Test {
protected:
    OurAccntTest()
    {
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.Bases = station.home.path().string();
        CloseStationIni();
        ZMIni.IniFileName = (station.home.path() / "Station.ini").string();
    }
    ~OurAccntTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
        OfficeSettings = TOfficeSettings{};
    }
    static QLineEdit* Edit(TFOurAccnt& form, const char* key)
    {
        return form.findChild<QLineEdit*>(QString("E") + key);
    }

    AdvTestStation station;
};

struct TypingCase {
    std::string text;
    int caret;
    int mode;
    bool toEnd;
    std::string kept;
    int keptCaret;
};

TEST(FilterTypedRequisite, DropsWhatTheModeRefusesWhereItStands)
{
    const TypingCase cases[] = {
        {"12a3", 3, 1, false, "123", 2},  // a letter typed into the account
        {"(044) 12-34", 11, 0, false, "(044) 12-34", 11},
        {"044 ", 4, 0, false, "044 ", 4},  // a blank being typed is kept
        {"1 2-3", 2, 1, false, "123", 1},
        {"12x", 3, 1, true, "12", 2},
        {"x12", 1, 1, true, "12", 2},  // the bank code's caret goes to the end
    };
    for (const TypingCase& c : cases) {
        const TTypedRequisite typed = FilterTypedRequisite(c.text, c.caret, c.mode, c.toEnd);
        EXPECT_EQ(typed.Text, c.kept) << c.text;
        EXPECT_EQ(typed.Caret, c.keptCaret) << c.text;
    }
}

TEST_F(OurAccntTest, TypingFiltersTheCodesAndKeepsPhonesAsTyped)
{
    TFOurAccnt form;
    Edit(form, "Accnt")->setText("26001abc234");
    Edit(form, "Phone")->setText("(044) 123-45-67");
    Edit(form, "Name")->setText("Radio 1 (FM)");
    EXPECT_EQ(Edit(form, "Accnt")->text().toStdString(), "26001234");
    EXPECT_EQ(Edit(form, "Phone")->text().toStdString(), "(044) 123-45-67");
    EXPECT_EQ(Edit(form, "Name")->text().toStdString(), "Radio 1 (FM)");
    EXPECT_EQ(Edit(form, "MFO")->maxLength(), 8);
}

TEST_F(OurAccntTest, SavedRequisitesAreTrimmedAndWrittenToTheStationIni)
{
    EXPECT_FALSE(HasOurRequisites());
    TFOurAccnt form;
    Edit(form, "Name")->setText("  Радио Город  ");
    Edit(form, "OKPO")->setText("12345678");
    form.SBSaveClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ReadRequisites().Name, "Радио Город");
    EXPECT_TRUE(HasOurRequisites());
    std::ifstream in(ZMIni.IniFileName, std::ios::binary);
    const std::string ini{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(ini.find("Name=Радио Город"), std::string::npos) << ini;
    EXPECT_NE(ini.find("OKPO=12345678"), std::string::npos) << ini;
}

// Another office, a real second process, stores requisites: this office's dialog opened
// afterwards shows them, and one open meanwhile refuses its save, shows the station's and
// writes nothing; the next save from them goes through. The invoice prints the station's.
TEST_F(OurAccntTest, RequisitesAnotherOfficeStoredAreShownAndNeverOverwritten)
{
    const auto storeAsAnotherOffice = [](const char* name) {
        return RunInChildProcess([name] {
            TRequisites requisites = ReadRequisites();
            requisites.Name = name;
            WriteRequisites(requisites);
            return true;
        });
    };
    ASSERT_TRUE(storeAsAnotherOffice("Радио Город"));
    TFOurAccnt form;
    EXPECT_EQ(Edit(form, "Name")->text().toStdString(), "Радио Город");

    ASSERT_TRUE(storeAsAnotherOffice("Радио Река"));
    Edit(form, "OKPO")->setText("12345678");
    form.SBSaveClick();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtWarning);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("изменены на другом рабочем месте"),
              std::string::npos);
    EXPECT_EQ(ReadRequisites().Name, "Радио Река");
    EXPECT_EQ(ReadRequisites().OKPO, "") << "nothing written";
    EXPECT_EQ(Edit(form, "Name")->text().toStdString(), "Радио Река");

    Edit(form, "OKPO")->setText("12345678");
    form.SBSaveClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ReadRequisites().Name, "Радио Река");
    EXPECT_EQ(ReadRequisites().OKPO, "12345678");
}

// Another office, a real second process, stores the phone while this office's save of the
// requisites waits for the station ini's lock: the save checks the requisites once it has the
// lock, so it refuses, writes nothing, and the other office's phone stays.
TEST_F(OurAccntTest, RequisitesAnotherOfficeStoresWhileASaveWaitsAreNeverOverwritten)
{
    WriteRequisites({.Name = "Радио", .Phone = "044 111"});
    const TRequisites shown = ReadRequisites();
    std::array<std::string, RequisiteCount> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        const TRequisiteField& field = RequisiteFields()[i];
        texts[i] = field.Key == std::string("OKPO") ? "12345678" : shown.*field.Field;
    }
    IniLockChild other(ZMIni.IniFileName,
                       [](TIniFile& ini) { ini.WriteString("Settings", "Phone", "044 222"); });
    TRequisitesStore stored;
    EXPECT_EQ(other.LetGoWhileWaiting([&] { stored = StoreOurRequisites(texts, shown); }),
              "changed");
    EXPECT_TRUE(stored.Changed);
    EXPECT_EQ(ReadRequisites().Phone, "044 222");
    EXPECT_EQ(ReadRequisites().OKPO, "") << "nothing written";
}

// Requisites longer than their fields take (a 20-digit ОКПО in a field of 16, a bank code of 12
// in one of 8), as another program stored them: the dialog shows them whole, and a save of the
// phone alone writes the phone and keeps them.
TEST_F(OurAccntTest, RequisitesLongerThanTheirFieldsAreShownWholeAndKept)
{
    WriteRequisites({.MFO = "123456789012", .OKPO = "12345678901234567890"});
    TFOurAccnt form;
    EXPECT_EQ(Edit(form, "OKPO")->text().toStdString(), "12345678901234567890");
    EXPECT_EQ(Edit(form, "MFO")->text().toStdString(), "123456789012");
    Edit(form, "Phone")->setText("(044) 123-45-67");
    form.SBSaveClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const TRequisites stored = ReadRequisites();
    EXPECT_EQ(stored.OKPO, "12345678901234567890");
    EXPECT_EQ(stored.MFO, "123456789012");
    EXPECT_EQ(stored.Phone, "(044) 123-45-67");
}

TEST_F(OurAccntTest, TheClientCardOpensTheRequisites)
{
    WriteRequisites({.Name = "Радио"});
    TAdvCatalogue lists;
    TAClient card(lists, station.AdvFolder());
    std::string shown;
    station.dialogs.AnswerForm([&](QDialog& form) {
        shown = Edit(static_cast<TFOurAccnt&>(form), "Name")->text().toStdString();
        return mrCancel;
    });
    card.SBEdit->click();
    EXPECT_EQ(shown, "Радио");
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].formCaption, "Редактирование своих реквизитов");
}

}  // namespace
