/*
 * Checks the reading of version lines directly and the request itself against a real TCP server on
 * the loopback address. LoopbackServer plays one of four behaviours, and Ask runs one TUpdateCheck
 * while pumping events until its callback has come or a generous limit has passed. Client and
 * server share the test's thread, so neither makes progress unless events are processed.
 */
#include "office/shell/ZelmoraUpdate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include "office/shell/OfficeTypes.h"

namespace {

TEST(UpdateCheck, WhichLinesAnnounceANewerVersion)
{
    TMainVersion program;
    program.Major = 3;
    program.Minor = 1;
    program.Release = 2;
    program.Build = 137;
    // The garbage line reads as 0 and fails on the major number. The twenty nines are clamped to
    // INT_MAX and still exceed 137. In "3.1.-1.200" the minus belongs to the number, so the
    // release is -1 and is refused.
    const struct {
        const char* line;
        bool announces;
    } cases[] = {
        {"3.1.2.138", true},
        {"3.1.2.137", false},
        {"3.2.0.140", true},
        {"4.0.0.200", false},   // minor 0 below the program's 1
        {"3.1.25.140", false},  // release above 19
        {"3.1.2", false},       // three numbers
        {"3.1.0.999", true},    // the release is not compared
        {"3-1-2-138", true},    // any one character separates
        {"", false},
        {"<html>garbage</html>", false},
        {"3.1.2.99999999999999999999", true},
        {"3.1.-1.200", false},
        {"2.9.9.999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckUpdateVersion(c.line, program), c.announces) << c.line;
    EXPECT_EQ(UpdateFirstLine("3.1.2.138\r\nmore"), "3.1.2.138");
    EXPECT_EQ(UpdateFirstLine("3.1.2.138\nmore"), "3.1.2.138");
    EXPECT_EQ(UpdateFirstLine("\r\n3.1.2.138"), "\r");
    EXPECT_EQ(UpdateAddress("update.example.org/"), "http://update.example.org/Version.info");
    EXPECT_EQ(UpdateAddress("https://update.example.org"), "https://update.example.org/Version.info");
}

// A server on the loopback address that answers each connection as told.
class LoopbackServer {
public:
    // Silent accepts the request and keeps the connection open without a word. NotFound sends a
    // body with a higher build, which must not be taken for news.
    enum class Mode { Version, Silent, Garbage, NotFound };

    explicit LoopbackServer(Mode mode) : mode_(mode)
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may come in several pieces, so it is gathered until the blank line
                // that ends its headers. The text is not cleared afterwards, so one server object
                // serves one request.
                request_ += socket->readAll().toStdString();
                if (request_.find("\r\n\r\n") == std::string::npos)
                    return;
                switch (mode_) {
                case Mode::Version:
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n3.1.2.138\r\nnotes\r\n");
                    break;
                case Mode::Garbage:
                    socket->write("\x01\x02 this is not HTTP \xff\xfe\r\n\r\n");
                    break;
                case Mode::NotFound:
                    socket->write("HTTP/1.0 404 Not Found\r\n\r\n3.1.2.999\r\n");
                    break;
                case Mode::Silent:
                    // Leaves without disconnecting, so that the client's time-out has to end the
                    // request.
                    return;
                }
                // Pending data is still written before the socket closes. The replies carry no
                // length, so the close is what ends the body.
                socket->disconnectFromHost();
            });
        });
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
    const std::string& Request() const { return request_; }

private:
    Mode mode_;
    QTcpServer server_;
    std::string request_;
};

// returnedFirst tells whether Start had already returned when the callback ran.
struct Outcome {
    bool answered = false;
    std::optional<std::string> line;
    bool returnedFirst = false;
};

Outcome Ask(const std::string& server, int timeoutMs)
{
    Outcome outcome;
    // Declared after outcome and so destroyed before it; the callback writes to outcome by
    // reference.
    TUpdateCheck check;
    bool started = false;
    check.Start(server, timeoutMs, [&](std::optional<std::string> line) {
        outcome.answered = true;
        outcome.returnedFirst = started;
        outcome.line = std::move(line);
    });
    started = true;
    // The request ends by its time-out at the latest; beyond that only a hang.
    QElapsedTimer waited;
    waited.start();
    // With a time-out of 500 ms the wait gives up after 30.5 s and leaves answered false.
    while (!outcome.answered && waited.elapsed() < timeoutMs + 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return outcome;
}

TEST(UpdateCheck, AnAnswerArrivesAfterStartHasReturned)
{
    LoopbackServer server(LoopbackServer::Mode::Version);
    // The answer is due: its time-out only ends a request that hangs.
    const Outcome outcome = Ask(server.Address(), 60000);
    ASSERT_TRUE(outcome.answered);
    EXPECT_TRUE(outcome.returnedFirst) << "the interface never waits for the network";
    EXPECT_EQ(outcome.line, std::optional<std::string>("3.1.2.138"));
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test.
    EXPECT_EQ(server.Request().rfind("GET /Version.info HTTP/1.1\r\n", 0), 0u) << server.Request();
}

TEST(UpdateCheck, NoAnswerInTimeGarbageOrAnErrorIsNoNews)
{
    TMainVersion program;
    program.Major = 3;
    program.Minor = 1;
    program.Build = 137;
    for (const auto mode : {LoopbackServer::Mode::Silent, LoopbackServer::Mode::Garbage, LoopbackServer::Mode::NotFound}) {
        LoopbackServer server(mode);
        const Outcome outcome = Ask(server.Address(), 500);
        ASSERT_TRUE(outcome.answered) << "the time-out ends the request";
        // Bytes that are not HTTP may end as an error or as some text. Either will do, as long as
        // no newer version is read from it.
        if (mode == LoopbackServer::Mode::Garbage)
            EXPECT_FALSE(outcome.line && CheckUpdateVersion(*outcome.line, program));
        else
            EXPECT_EQ(outcome.line, std::nullopt) << static_cast<int>(mode);
    }
    // Listening and closing again yields a port that nobody serves, for the case of a refused
    // connection.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string nobody = "127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    EXPECT_EQ(Ask(nobody, 500).line, std::nullopt);
}

}  // namespace
