#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The ID3v2 tag at the beginning of an audio file as seventeen texts (UTF-8). TagLib parses
// and renders the frames; this class keeps the system's choice of frames and its trimming.
// Tags of versions 3 and 4 are read (version 2 is only recognised); a tag is always written
// as version 3.
//
// Single-byte text frames are read as UTF-8 when they are valid UTF-8, else as code page
// 1251: the Russian tags this system met were written that way. Writing puts a text that
// code page 1251 can hold into a single-byte frame (as the older players expect) and any
// other text into a UTF-16 frame, so no letter is lost.
class TID3v2 {
public:
    // Frame numbers: positions in the frame table.
    enum Frame : int {
        fTitle, fArtist, fAlbum, fTrack, fYear, fGenre, fComment, fMix, fPrivate, fLink,
        fComposer, fLyricist, fFirstArtist, fFirstLyricist, fLyrics, fPartOfSet, fRights,
        FrameCount
    };
    static const std::array<const char*, FrameCount> FrameIds;

    TID3v2() { ResetData(); }

    void ResetData();
    // True when the first 10 bytes of the file could be read, whether or not it has a tag.
    bool ReadFromFile(const std::string& fileName);
    // The same, and the playing length in seconds from the same parse of an MPEG file with a
    // tag (left as it was for other files, so the caller measures them another way).
    bool ReadFromFile(const std::string& fileName, double& lengthSeconds);
    // Only ".MP3" files (any letter case) are written. The new tag goes into a copy of the
    // file beside it, which replaces the file in one rename once it is complete: a failure
    // at any point leaves the file as it was. Frames of the old tag outside the table (a
    // picture, say) are kept. False for a file that is missing, not writable by this user,
    // or could not be rewritten.
    bool SaveToFile(const std::string& fileName) const;

    bool Exists() const { return exists_; }
    uint8_t Version() const { return version_; }
    int32_t Size() const { return size_; }
    uint8_t Track() const { return track_; }
    const std::string& Text(Frame frame) const { return texts_[frame]; }
    const std::string& Title() const { return texts_[fTitle]; }
    const std::string& Artist() const { return texts_[fArtist]; }
    const std::string& Album() const { return texts_[fAlbum]; }
    const std::string& Year() const { return texts_[fYear]; }
    const std::string& Genre() const { return texts_[fGenre]; }
    const std::string& Comment() const { return texts_[fComment]; }
    const std::string& Composer() const { return texts_[fComposer]; }
    const std::string& Lyricist() const { return texts_[fLyricist]; }
    const std::string& FirstArtist() const { return texts_[fFirstArtist]; }
    const std::string& FirstLyricist() const { return texts_[fFirstLyricist]; }
    const std::string& Lyrics() const { return texts_[fLyrics]; }
    const std::string& PartOfSet() const { return texts_[fPartOfSet]; }
    const std::string& Rights() const { return texts_[fRights]; }

    // Each setter stores its text without trailing blanks and control characters.
    void SetText(Frame frame, std::string_view text);
    void SetTrack(uint8_t track) { track_ = track; }
    void SetTitle(std::string_view text) { SetText(fTitle, text); }
    void SetArtist(std::string_view text) { SetText(fArtist, text); }
    void SetGenre(std::string_view text) { SetText(fGenre, text); }
    void SetComposer(std::string_view text) { SetText(fComposer, text); }
    void SetLyricist(std::string_view text) { SetText(fLyricist, text); }
    void SetFirstArtist(std::string_view text) { SetText(fFirstArtist, text); }
    void SetFirstLyricist(std::string_view text) { SetText(fFirstLyricist, text); }
    void SetLyrics(std::string_view text) { SetText(fLyrics, text); }
    void SetPartOfSet(std::string_view text) { SetText(fPartOfSet, text); }
    void SetRights(std::string_view text) { SetText(fRights, text); }

private:
    bool Read(const std::string& fileName, double* length);
    bool exists_ = false;
    uint8_t version_ = 0;
    int32_t size_ = 0;
    uint8_t track_ = 0;
    std::array<std::string, FrameCount> texts_;
};

// Installs TagLib's readers of single-byte texts (ID3v2 Latin-1 frames, ID3v1, RIFF INFO):
// UTF-8 when valid, else code page 1251. Called by every unit that reads tags; idempotent.
void InstallTagTextReaders();
// Text without trailing blanks and control characters.
std::string TrimTagTextRight(std::string_view text);
