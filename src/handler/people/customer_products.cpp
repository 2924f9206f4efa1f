#include "handler/people/customer_sub_records.hpp"

namespace tessaro::handler {
namespace {

constexpr std::string_view products_statement =
    "Select\n"
    "     [LSPosition].[KundenNr],\n"
    "     [LSPosition].[VorgangNr],\n"
    "     [LSPosition].[AuftragNr],\n"
    "     [Artikel].[WarengruppeNr],\n"
    "     [Artikel].[ArtikelNr],\n"
    "     [Artikel].[KurzBez],\n"
    "     [Artikel].[Bez1],\n"
    "     [Artikel].[Bez2],\n"
    "     [Artikel].[Bez3],\n"
    "     [Artikel].[Eigenschaft1],\n"
    "     [Artikel].[Eigenschaft2],\n"
    "     [Artikel].[Eigenschaft3],\n"
    "     [Artikel].EAN,\n"
    "     [Artikel].[PharmaZentralNummer],\n"
    "     [Artikel].[LfArtikelNr],\n"
    "     [Lieferant].KURZNAME,\n"
    "     [Lieferschein].[Datum],\n"
    "     [Artikel].[himi_nr]\n"
    "From\n"
    "     [LSPosition] Inner Join\n"
    "     [Artikel] On  [Artikel].[IntArtikelNr] =  [LSPosition].[IntArtikelNr]\n"
    "    Left Join\n"
    "     [Lieferant] On  [Lieferant].[LieferantNr] =  [Artikel].[LieferantNr]\n"
    "    Inner Join\n"
    "     [Lieferschein] On  [Lieferschein].[LieferscheinNr] =\n"
    "             [LSPosition].[LieferscheinNr]\n"
    "Where\n"
    "     [LSPosition].[KundenNr] = {customer_nr}";

}  // namespace

Result<std::vector<CustomerProductsResponse>> customer_products(std::string_view body) {
    return rows_for_customer<CustomerProductsResponse>(body, products_statement);
}

}  // namespace tessaro::handler
