#pragma once

// The advertising catalogue in memory while the advertising manager is open: clients with
// their orders, spots, agents and all orders, with the placement statistics of every order
// counted from the archive and the current placements. Every advertising window reads these
// lists instead of the tables and asks for reloads through the six reload flags.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "office/advertising/AdvComm.h"
#include "platform/rtl/DateTime.h"
#include "shared/station/StationTables.h"

struct TAdvOrderRec;

// Widths (characters) of the text fields; texts are cut to them when read.
inline constexpr size_t ClientShortNameWidth = 40;
inline constexpr size_t RollNameWidth = 64;
inline constexpr size_t AgentNameWidth = 64;

struct TAdvClientRec {
    std::string ShortName;  // the client's key: FClient of spots and orders holds it
    std::string Name;
    std::string FIO;
    std::string Addr;
    std::string Phone;
    std::string Fax;
    std::string OKPO;
    std::string Comment;
    std::string Agent;
    std::string Contract;
    std::string PayTable;
    double Discount = 0;  // per cent
    bool Active = false;
    std::vector<std::unique_ptr<TAdvOrderRec>> Orders;  // in the order AdvOrder gave them

    // The card's fields without the orders and the active flag.
    void CopyCardFrom(const TAdvClientRec& other);
};

struct TAdvRollRec {
    TAdvClientRec* Client = nullptr;
    std::string Name;
    std::string Mode;  // what it advertises
    std::string Announcer;
    std::string Author;
    std::string Producer;
    std::string Path;  // relative to the advertising folder, beginning with "\"
    uint8_t Type = 0;
    bool Recycle = false;
    double Size = 0;      // air length, seconds, to a tenth
    double CalcSize = 0;  // calculated length, seconds, to a millisecond
    uint8_t AfterPlay = 0;
    uint8_t InBlock = 0;
    TMoney MakeCost;
    int32_t MakeOrder = 0;
    int16_t MakeYear = 0;
    int16_t Denied = 0;
    TDateTime Date = 0;  // arrival
};

struct TAdvUsedRoll {
    TAdvRollRec* Roll = nullptr;
    TDateTime First = 0;
    TDateTime Last = 0;
    int32_t Outputs = 0;
};

// An order's key: its number within its year.
struct TOrderKey {
    int32_t Order = 0;
    int32_t Year = 0;
    friend bool operator==(const TOrderKey&, const TOrderKey&) = default;
};
// "number/year".
std::string OrderNumberText(int32_t order, int32_t year);

struct TAdvOrderRec {
    TAdvClientRec* Client = nullptr;
    int32_t Order = 0;
    int32_t Year = 0;
    TDateTime Date = 0;
    TDateTime First = 0;  // first placement, 0 without any
    TDateTime Last = 0;
    bool Exec = false;                   // accepted to air
    const std::string* Agent = nullptr;  // an item of the agent list, or none
    int32_t Outputs = 0;
    int8_t Remind = -1;  // -1 none, 0 at the end, n days before the end
    std::string PayTable;
    double Discount = 0;
    std::vector<std::unique_ptr<TAdvUsedRoll>> UsedRolls;

    // The end of an order: its last placement when it has outputs, else its order date.
    TDateTime EndDate() const { return Outputs > 0 ? Last : Date; }
    TOrderKey Key() const { return {Order, Year}; }
};

class TDataSet;
// The client's card from the current row of AdvClient, as the catalogue reads it (a column an
// older table lacks reads empty).
void ReadClientRow(TDataSet& row, TAdvClientRec& client);
// The spot from the current row of AdvRoll, as the catalogue reads it, its client left as it
// is (an empty arrival date reads 0).
void ReadRollRow(TDataSet& row, TAdvRollRec& roll);

int CompareAdvRolls(const TAdvRollRec& a, const TAdvRollRec& b);
int CompareAdvAgents(const std::string& a, const std::string& b);
// Newest first: year descending, then order number descending.
int CompareAdvOrders(const TAdvOrderRec& a, const TAdvOrderRec& b);

// Reload flags, by index.
enum TAdvReload : uint8_t {
    arClients,
    arOrders,
    arRolls,
    arUsedRolls,
    arAgents,
    arShowClients,
    arFlagCount
};

// Kinds of records a step of the catalogue frees, as a set of bits.
enum TAdvRecordKind : uint8_t {
    akClients = 1,
    akOrders = 2,
    akRolls = 4,
    akUsedRolls = 8,
    akAgents = 16,
    // No record goes: the spots were sorted again (one added or renamed), so a spot may now
    // stand at another place in the list.
    akRollPlaces = 32,
};
using TAdvRecordKinds = uint8_t;

// Progress of the reload pass: a text (empty keeps the current one) and a percentage; a
// negative percentage closes the progress window.
using TAdvProgress = std::function<void(const std::string& text, int percent)>;

class TAdvCatalogue {
public:
    std::vector<std::unique_ptr<TAdvClientRec>> Clients;  // sorted by short name as CompareText
    std::vector<std::unique_ptr<TAdvRollRec>> Rolls;      // sorted, CompareAdvRolls
    std::vector<std::unique_ptr<std::string>> Agents;     // sorted, CompareAdvAgents
    std::vector<TAdvOrderRec*> Orders;                    // sorted, CompareAdvOrders
    std::array<bool, arFlagCount> Flags{};

    // The advertising folder without a trailing separator, where spot paths lead.
    std::string AdvFolder;
    TAdvProgress Progress;

    // What a view that refers to records is told before records go: the kinds that go, with
    // every kind that refers to them (clients take their orders and spots; orders and spots
    // take the used-spot entries). The view then lets go of every record of those kinds, so
    // that nothing paints or acts on a freed one, and finds its records again by their keys
    // when it is shown next. A view that names spots by their places in the list is told the
    // same, with akRollPlaces, once the spots were sorted again. The watch ends with its
    // object; one that outlives the catalogue has nothing left to do.
    class TWatch {
    public:
        TWatch(const TWatch&) = delete;
        TWatch& operator=(const TWatch&) = delete;
        ~TWatch();

    private:
        friend class TAdvCatalogue;
        struct Watchers;
        TWatch(std::weak_ptr<Watchers> watchers, uint64_t id);
        std::weak_ptr<Watchers> watchers_;
        uint64_t id_ = 0;
    };
    [[nodiscard]] TWatch Watch(std::function<void(TAdvRecordKinds going)> forget);

    void SetAllFlags() { Flags.fill(true); }
    void SetFlag(TAdvReload flag) { Flags[flag] = true; }

    // The reload pass: the steps whose flags are set, in the order the lists depend on each
    // other (spots and orders need clients, orders need agents, statistics need both). True
    // when the client list must be shown again (flag 5 was set); that flag is then cleared.
    bool Updater();

    void ReadClients();
    void ReadRolls();
    void UpdateAgents();
    void ReadOrders();
    void ReadUsedRolls();

    // Appends a client (inactive, its orders as given); the caller sorts afterwards.
    TAdvClientRec& ClientAdd(std::unique_ptr<TAdvClientRec> client);
    void SortClients();
    void SortRolls();
    void SortOrders();
    // Removes a client with its orders (they leave the order list too).
    void RemoveClient(const TAdvClientRec& client);
    // Removes an order from its client and the order list.
    void RemoveOrder(const TAdvOrderRec& order);
    void RemoveRoll(const TAdvRollRec& roll);
    TAdvOrderRec& AddOrder(std::unique_ptr<TAdvOrderRec> order);

    TAdvClientRec* FindClient(std::string_view shortName) const;
    TAdvRollRec* FindRoll(std::string_view name) const;
    int RollIndex(std::string_view name) const;
    const std::string* AgentFind(std::string_view name) const;
    TAdvOrderRec* FindOrder(int32_t order, int32_t year) const;
    // Whether any spot refers to the client.
    bool ClientHasRolls(const TAdvClientRec& client) const;

    // Active: some order accepted to air whose last placement is today or later.
    static void ClientCalcActive(TAdvClientRec& client, TDateTime today);
    // Sorts one order's used spots by spot name and merges the entries of one spot.
    static void OrderSorting(std::vector<std::unique_ptr<TAdvUsedRoll>>& used);

private:
    // Tells every watch that records of these kinds are about to be freed (or, for
    // akRollPlaces, that the spots took new places).
    void Release(TAdvRecordKinds kinds);
    void ClearOrders();
    void CountPlacements(TStationTable table, int fromPercent, int spanPercent,
                         const std::vector<TAdvOrderRec*>& byYear, TAdvOrderRec*& current);

    std::shared_ptr<TWatch::Watchers> watchers_;
};
