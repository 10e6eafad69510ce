#include "office/rotation/PlayLister_Types.h"

TPlayListerData PlayListerData;

int CompareTitleArtist(const TTitleArtist& a, const TTitleArtist& b)
{
    if (const int c = a.Artist.view().compare(b.Artist.view()); c != 0)
        return c;
    return a.Title.view().compare(b.Title.view());
}

void FreePlayListerData(TPlayListerData& data)
{
    data.Analysis.clear();
    data.TitleArtists.clear();
    data.Categories.clear();
}
