#pragma once

// The lines of the office's papers (media plan page, invoice) assembled from the order's and
// the cards' data: a part whose value is empty is left out with its label and separator, so
// that a card without a fax or an order without an agent reads without dangling words.

#include <string>
#include <vector>

// A labelled value: "label value" when the value holds anything but blanks, else nothing.
struct TPaperPart {
    std::string Label;
    std::string Value;
};

// The parts that have a value, each as its label followed by the value, joined by the
// separator.
std::string JoinFilled(const std::vector<TPaperPart>& parts, const std::string& separator);

// What the media plan page says about its order; dates as shown, empty when unknown.
struct TMediaPlanOrderFacts {
    std::string Client;
    std::string Agent;
    std::string Created;
    std::string FirstPlacement;
    std::string LastPlacement;
};

// "Клиент: X. Агент: Y. Заказ от D, размещение с A по B." without what is empty.
std::string MediaPlanOrderLine(const TMediaPlanOrderFacts& facts);

// The requisites of an invoice's party after its name: address, "ОКПО", "тел." and "факс",
// each only when filled.
struct TPartyRequisites {
    std::string Address;
    std::string OKPO;
    std::string Phone;
    std::string Fax;
};
std::string PayerRequisitesLine(const TPartyRequisites& party);

// The station's bank line of an invoice: "Р/сч N в BANK, МФО M, ОКПО O" without what is empty.
std::string BankLine(const std::string& account, const std::string& bank, const std::string& mfo,
                     const std::string& okpo);
// "Тел. P, факс F" without what is empty.
std::string PhoneLine(const std::string& phone, const std::string& fax);

// The name a payer is billed by: the card's full name, its short name when that is empty.
std::string PayerName(const std::string& fullName, const std::string& shortName);
