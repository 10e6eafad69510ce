#include "studio/panels/Fr_BaseOrg.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QListWidget>

#include "studio/panels/PanelsTestStation.h"

namespace {

void AddSong(const std::string& title, const std::string& artist, const std::string& category)
{
    AddStationRow(kBaseSongTable, {{"FName", title},
                                   {"FArtist", artist},
                                   {"FCategory", category},
                                   {"FPath", "\\" + title + ".WAV"},
                                   {"FTime", int64_t(180000)}});
}

int CountOf(const QListWidget& list, const QString& value)
{
    for (int i = 1; i < list.count(); ++i)
        if (list.item(i)->text() == value)
            return list.item(i)->data(Qt::UserRole + 1).toInt();
    return -1;
}

}  // namespace

TEST(LibraryPanel, EachValueShowsHowManySongsItHoldsAfterTheSongsLoad)
{
    PanelsTestStation station;
    AddSong("Alpha", "Ann", "Rock");
    AddSong("Beta", "Ann", "Pop");
    AddSong("Gamma", "Bob", "Pop");
    TF_BaseOrg panel;
    panel.CBRoot->setCurrentIndex(sfArtist);
    panel.CBSec->setCurrentIndex(sfCategory);
    panel.ShowRoot();
    panel.ShowSecond();
    panel.ShowSong();
    EXPECT_EQ(CountOf(*panel.ListRoot, "Ann"), 2);
    EXPECT_EQ(CountOf(*panel.ListRoot, "Bob"), 1);
    EXPECT_EQ(CountOf(*panel.ListSec, "Pop"), 2);
}
