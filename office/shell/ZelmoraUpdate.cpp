/*
 * Fetches a version line over HTTP and judges whether it names a newer program.
 * TUpdateCheck::Start asks the address built by UpdateAddress and hands the first line, or
 * nullopt, to its callback; CheckUpdateVersion then reads four numbers from such a line with
 * ReadNumber. A reply_ that is not null marks a request under way. The settings functions open and
 * close the station ini within one call.
 */
#include "office/shell/ZelmoraUpdate.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "office/shell/OfficeTypes.h"
#include "shared/ZMSetIni.h"

namespace {

// An answer longer than this is not a version file.
constexpr qint64 MaxAnswerBytes = 64 * 1024;
constexpr int MaxRelease = 19;

// A whole number read as the runtime's conversion reads it: leading blanks, a sign, digits;
// it stops at the first character that does not belong to the number. `separator` tells
// whether it stopped at such a character (the rest was not all number, nor empty), and
// `used` counts the characters up to and including it.
struct TReadNumber {
    long long value = 0;
    bool separator = false;
    size_t used = 0;
};

// For "3.1.2" the result is value 3, separator true, used 2, so the caller's next read starts at
// "1.2". Empty text gives 0 without a separator.
TReadNumber ReadNumber(std::string_view text)
{
    TReadNumber number;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Clamping at each digit keeps a long run of digits from overflowing; it reads as INT_MAX.
        number.value = std::min(number.value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX));
        ++i;
    }
    if (negative)
        number.value = -number.value;
    number.separator = i < text.size();
    number.used = number.separator ? i + 1 : i;
    return number;
}

} // namespace

std::string UpdateFirstLine(std::string_view text)
{
    std::string line(text);
    if (const size_t cr = line.find('\r'); cr != std::string::npos && cr > 0)
        line.resize(cr);
    if (const size_t lf = line.find('\n'); lf != std::string::npos && lf > 0)
        line.resize(lf);
    return line;
}

bool CheckUpdateVersion(std::string_view line, const TMainVersion& version)
{
    TReadNumber number = ReadNumber(line);
    // The separator is not checked here: a line holding just "4" leaves empty text, and the
    // minor's read then fails for want of one.
    if (version.Major > number.value)
        return false;
    line.remove_prefix(number.used);
    number = ReadNumber(line);
    if (!number.separator || version.Minor > number.value)
        return false;
    line.remove_prefix(number.used);
    number = ReadNumber(line);
    if (!number.separator || number.value < 0 || number.value > MaxRelease)
        return false;
    line.remove_prefix(number.used);
    number = ReadNumber(line);
    // No separator is required after the build, as it may end the line. A missing build reads as
    // 0.
    return number.value >= 0 && number.value > version.Build;
}

std::string UpdateAddress(std::string_view server)
{
    std::string address(server);
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (address.find("://") == std::string::npos)
        address = "http://" + address;
    return address + "/Version.info";
}

TUpdateSettings ReadUpdateSettings()
{
    OpenStationIni();
    TUpdateSettings settings;
    settings.Server = ZMIni.StationIni->ReadString("Office", "UpdateServer", "");
    settings.Site = ZMIni.StationIni->ReadString("Office", "UpdateSite", settings.Server);
    // The default above serves a missing key; this serves a key that is present but empty.
    if (settings.Site.empty())
        settings.Site = settings.Server;
    CloseStationIni();
    return settings;
}

void RecordUpdateDate(TDateTime today)
{
    OpenStationIni();
    ZMIni.StationIni->WriteInteger("Office", "DateUpdate", static_cast<int>(today));
    CloseStationIni();
}

TUpdateCheck::TUpdateCheck(QObject* parent) : QObject(parent), network_(std::make_unique<QNetworkAccessManager>()) {}

TUpdateCheck::~TUpdateCheck()
{
    if (reply_) {
        // Aborting emits finished, which would call the caller's callback from a half-destroyed
        // object, so the signals are cut first.
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
    }
}

void TUpdateCheck::Start(const std::string& server, int timeoutMs, std::function<void(std::optional<std::string>)> done)
{
    if (reply_)
        return;
    QNetworkRequest request(QUrl(QString::fromStdString(UpdateAddress(server))));
    request.setTransferTimeout(timeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        // The abort ends the request with an error, so the callback gets nullopt.
        if (reply_->bytesAvailable() > MaxAnswerBytes)
            reply_->abort();
    });
    connect(reply_, &QNetworkReply::finished, this, [this, done = std::move(done)] {
        QNetworkReply* reply = reply_;
        // Cleared before the callback runs, so the callback may call Start again. The reply is
        // still emitting its signal here, hence deleteLater rather than delete.
        reply_ = nullptr;
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done(std::nullopt);
            return;
        }
        done(UpdateFirstLine(reply->read(MaxAnswerBytes).toStdString()));
    });
}
