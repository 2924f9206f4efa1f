#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view rm_statement =
    "Select\n"
    "     [Rehamittel].REHANR,\n"
    "     [Rehamittel].WARENGRUPPENR,\n"
    "     [Rehamittel].KURZBEZEICHNUNG,\n"
    "     [Warengruppe].[Name],\n"
    "     [Rehamittel].BEZEICHNUNG1,\n"
    "     [Rehamittel].BEZEICHNUNG2,\n"
    "     [Rehamittel].EIGEN,\n"
    "     [Rehamittel].MODELL,\n"
    "     [Rehamittel].FAHRGNR,\n"
    "     [Rehamittel].SERIENNR,\n"
    "     [Rehamittel].REGISTERNUMMER,\n"
    "     [Rehamittel].[inventarnr],\n"
    "     REHASTATUS.BEZEICHNUNG\n"
    "From\n"
    "     [Rehamittel] Left Join\n"
    "     [Warengruppe] On  [Warengruppe].[WarengruppeNr] =\n"
    "             [Rehamittel].WARENGRUPPENR Inner Join\n"
    "     REHASTATUS On  REHASTATUS.STATUS =  [Rehamittel].STATUS\n"
    "Where\n"
    "    ( [Rehamittel].KUNDENNR = {customer_nr} And\n"
    "         [Rehamittel].STATUS = 1) Or\n"
    "    ( [Rehamittel].KUNDENNR = {customer_nr} And\n"
    "         [Rehamittel].STATUS = 6)";

}  // namespace

Result<std::vector<CustomerRmResponse>> customer_rm(std::string_view body) {
    return rows_for_customer<CustomerRmResponse>(body, rm_statement);
}

}  // namespace tessaro::handler
