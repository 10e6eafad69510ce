#pragma once

// The weekly update check: the maker's server is asked, in the background, for the number
// of the latest released version, and a newer build is announced. The answer is only ever
// read as numbers; anything else is no news.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "platform/rtl/DateTime.h"

struct TMainVersion;
class QNetworkAccessManager;
class QNetworkReply;

// The first line of an answer: cut before the first carriage return, then before the first
// line feed, each only when it is not the first character.
std::string UpdateFirstLine(std::string_view text);
// True when the line names a newer version than `version`: major and minor at least the
// program's, a release of 0..19 and a greater build (the release is not compared).
bool CheckUpdateVersion(std::string_view line, const TMainVersion& version);
// The address of the version file on a server: "<server>/Version.info"; a server named
// without a scheme is asked over HTTP.
std::string UpdateAddress(std::string_view server);

// Where the check asks and what it shows: station ini, section "Office". The server is
// "UpdateServer" (empty: the station does not check), the web site shown with a newer
// version is "UpdateSite" (the server when empty).
struct TUpdateSettings {
    std::string Server;
    std::string Site;
};
TUpdateSettings ReadUpdateSettings();
// Records the day of a check that got an answer ("DateUpdate" of section "Office").
void RecordUpdateDate(TDateTime today);

// One request for the version file. The network work runs beside the interface, which never
// waits for it; the answer arrives on the interface thread.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit TUpdateCheck(QObject* parent = nullptr);
    ~TUpdateCheck() override;

    // `done` gets the first line of the answer, or nullopt when no answer came: no
    // connection, no data for `timeoutMs`, an HTTP error. A Start while one runs is ignored.
    void Start(const std::string& server, int timeoutMs, std::function<void(std::optional<std::string>)> done);
    bool Running() const { return reply_ != nullptr; }

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    QNetworkReply* reply_ = nullptr;
};
