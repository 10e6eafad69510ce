/*
 * Builds the one-line texts of the papers from fields that may be blank. JoinFilled does the
 * filtering and joining, and the other line builders feed it pairs of label and value. Where a
 * part has parts of its own, the result of one call becomes a value in the next, so an inner line
 * that comes out empty drops out of the outer one.
 */
#include "office/mediaplan/PaperLines.h"

#include "platform/rtl/Text.h"

std::string JoinFilled(const std::vector<TPaperPart>& parts, const std::string& separator)
{
    std::string line;
    for (const TPaperPart& part : parts) {
        const std::string value = Trim(part.Value);
        if (value.empty())
            continue;
        // Tests the line built so far, not the index, so a skipped first part leaves no leading
        // separator.
        if (!line.empty())
            line += separator;
        line += part.Label.empty() ? value : part.Label + " " + value;
    }
    return line;
}

std::string MediaPlanOrderLine(const TMediaPlanOrderFacts& facts)
{
    std::string placement;
    // Both ends are required: with only a start date the whole placement phrase is dropped.
    if (!Trim(facts.FirstPlacement).empty() && !Trim(facts.LastPlacement).empty())
        placement =
            "размещение с " + Trim(facts.FirstPlacement) + " по " + Trim(facts.LastPlacement);
    const std::string order = JoinFilled({{"Заказ от", facts.Created}, {"", placement}}, ", ");
    std::string line =
        JoinFilled({{"Клиент:", facts.Client}, {"Агент:", facts.Agent}, {"", order}}, ". ");
    return line.empty() ? line : line + ".";
}

std::string PayerRequisitesLine(const TPartyRequisites& party)
{
    return JoinFilled(
        {{"", party.Address}, {"ОКПО", party.OKPO}, {"тел.", party.Phone}, {"факс", party.Fax}},
        ", ");
}

std::string BankLine(const std::string& account, const std::string& bank, const std::string& mfo,
                     const std::string& okpo)
{
    // "в BANK" reads only after the account's number; a bank alone is named as it stands.
    std::string accountPart = Trim(bank);
    if (!Trim(account).empty())
        accountPart = JoinFilled({{"Р/сч", account}, {"в", bank}}, " ");
    return JoinFilled({{"", accountPart}, {"МФО", mfo}, {"ОКПО", okpo}}, ", ");
}

std::string PhoneLine(const std::string& phone, const std::string& fax)
{
    // Without a phone the fax opens the line, so its label takes the capital letter.
    if (Trim(phone).empty())
        return JoinFilled({{"Факс", fax}}, "");
    return JoinFilled({{"Тел.", phone}, {"факс", fax}}, ", ");
}

std::string PayerName(const std::string& fullName, const std::string& shortName)
{
    const std::string full = Trim(fullName);
    return full.empty() ? Trim(shortName) : full;
}
