#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view contact_person_statement =
    "Select\n"
    "     [Ansprech].NAME1,\n"
    "     [Ansprech].NAME2,\n"
    "     [Ansprech].EMAIL,\n"
    "     [Ansprech].PLZ,\n"
    "     [Ansprech].ORT,\n"
    "     [Ansprech].STRASSE,\n"
    "     [Ansprech].TELEFON1,\n"
    "     [Ansprech].TELEFON2,\n"
    "     [Ansprech].[AlternativRgEmpf],\n"
    "     [Ansprech].[Lieferanschrift],\n"
    "     [AnsprechpartnerPosition].[Bez]\n"
    "From\n"
    "     [Ansprech] Inner Join\n"
    "     [AnsprechpartnerPosition] On  [AnsprechpartnerPosition].[AnsprechPositionNr] =\n"
    "             [Ansprech].[AnsprechPositionNr]\n"
    "Where\n"
    "     [Ansprech].KENNUNG = 'KUN' And\n"
    "     [Ansprech].INTNR = {customer_nr}";

}  // namespace

Result<std::vector<CustomerContactPersonResponse>> customer_contact_person(std::string_view body) {
    return rows_for_customer<CustomerContactPersonResponse>(body, contact_person_statement);
}

}  // namespace tessaro::handler
