#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view processes_statement =
    "Select\n"
    "     [Vorgang].[Datum],\n"
    "     [Vorgang].[VorgangNr],\n"
    "     [Vorgang].[Problem],\n"
    "     [Vorgang].[Vereinbarung],\n"
    "     [Vorgang].[Vorgangsart],\n"
    "     [Vorgangsarten].[Bezeichnung],\n"
    "     [Vorgang].[versorgungsartnr],\n"
    "     [Versorgungsart].[bez],\n"
    "     [Vorgang].[VOSteuerNr],\n"
    "     [VorgangsSteuer].[Bez],\n"
    "     [Vorgang].[Zusatztext]\n"
    "From\n"
    "     [Vorgang] Left Join\n"
    "     [Vorgangsarten] On  [Vorgangsarten].[Vorgangsart] =\n"
    "             [Vorgang].[Vorgangsart] Left Join\n"
    "     [VorgangsSteuer] On  [VorgangsSteuer].[VOSteuerNr] =\n"
    "             [Vorgang].[VOSteuerNr] Left Join\n"
    "     [Versorgungsart] On  [Versorgungsart].[VersorgungsArtNr] =\n"
    "             [Vorgang].[versorgungsartnr]\n"
    "Where\n"
    "     [Vorgang].[KundenNr] = {customer_nr}\n"
    "Order by [Vorgang].[Datum] DESC";

}  // namespace

Result<std::vector<CustomerProcessesResponse>> customer_processes(std::string_view body) {
    return rows_for_customer<CustomerProcessesResponse>(body, processes_statement);
}

}  // namespace tessaro::handler
