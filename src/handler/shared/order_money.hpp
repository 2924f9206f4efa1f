// The money of an order: the sums of its header recomputed from its positions, the totals of an
// order with private positions, and the statutory co-payment. Pure functions in single precision,
// step by step: every operation is rounded to float before the next one.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "sql/business_codes.hpp"
#include "sql/columns.hpp"
#include "sql/sql.hpp"

namespace tessaro::handler {

// Full VAT rate exactly when the VAT class text is the one character "V"; any other text (the
// reduced or zero rate, a lower-case "v", the empty text) and NULL count as the reduced rate.
inline bool full_vat(const std::optional<std::string>& vat_class) { return vat_class && *vat_class == "V"; }

// ---- the ten sums of an aid order ----------------------------------------------------------

// A position as "SELECT GPreisBrutto, GPreisNetto, MWSt_VH0, Leistungskennziffer" reads it.
struct RmSumsPosition {
    std::optional<float> gross;
    std::optional<float> net;
    std::optional<std::string> vat_class;
    std::optional<std::uint32_t> indicator;  // Leistungskennziffer: a rental, or another kind
};
TESSARO_RECORD(RmSumsPosition, (gross, net, vat_class, indicator))

// The ten sums, each rounded to cents.
struct RmOrderSums {
    float net = 0, gross = 0;
    float vat_reduced = 0, vat_full = 0;
    float net_reduced = 0, net_full = 0;
    float gross_reduced = 0, gross_full = 0;
    float net_rental = 0, gross_rental = 0;
};

// Rentals go to the two rental sums only; every other position to net and gross and, by its VAT
// class, to the VAT amount, net and gross of its rate. NULL prices count 0.
inline RmOrderSums rm_order_sums(const std::vector<RmSumsPosition>& positions) {
    RmOrderSums s;
    for (const auto& p : positions) {
        const float b = p.gross.value_or(0.0f);
        const float n = p.net.value_or(0.0f);
        if (p.indicator.value_or(0) == sql::codes::leistungskennziffer::rental) {
            s.net_rental += n;
            s.gross_rental += b;
            continue;
        }
        s.net += n;
        s.gross += b;
        const float d = b - n;
        if (full_vat(p.vat_class)) {
            s.vat_full += d;
            s.net_full += n;
            s.gross_full += b;
        } else {
            s.vat_reduced += d;
            s.net_reduced += n;
            s.gross_reduced += b;
        }
    }
    for (float* sum : {&s.net, &s.gross, &s.vat_reduced, &s.vat_full, &s.net_reduced, &s.net_full, &s.gross_reduced,
                       &s.gross_full, &s.net_rental, &s.gross_rental})
        *sum = sql::round_cents(*sum);
    return s;
}

// The header of an order: "WHERE AuftragNr=<order>".
inline sql::Where of_order_header(std::uint32_t order_nr) { return sql::Where("=").number("AuftragNr", order_nr); }

// The SET list of an order header's sums: each column with its amount in `form` (sql::shortest,
// sql::two_decimals).
inline sql::Columns header_sums(std::initializer_list<std::pair<std::string_view, float>> sums,
                                std::string (*form)(float)) {
    sql::Columns set(sql::Absent::left_out, "=");
    for (const auto& [column, amount] : sums) set.written(column, form(amount));
    return set;
}

// The eight sums of net, gross and VAT by rate that the header's UPDATE of the sums and of the
// co-payment totals set, in shortest form (RmOrderSums, CopaymentTotals).
template <class Sums>
sql::Columns vat_sums(const Sums& s) {
    return header_sums({{"SumGNetto", s.net},
                        {"SumGBrutto", s.gross},
                        {"SumMWSTHalb", s.vat_reduced},
                        {"SumMWSTVoll", s.vat_full},
                        {"SumGNettoMwStHalb", s.net_reduced},
                        {"SumGNettoMwStVoll", s.net_full},
                        {"SumGBruttoMwStHalb", s.gross_reduced},
                        {"SumGBruttoMwStVoll", s.gross_full}},
                       sql::shortest);
}

// The UPDATE of the order header with the ten sums in shortest form.
inline sql::Statement rm_order_sums_update(std::uint32_t order_nr, const RmOrderSums& s) {
    sql::Columns set = vat_sums(s);
    set.written("SumGNettoIntFall", sql::shortest(s.net_rental));
    set.written("SumGBruttoIntFall", sql::shortest(s.gross_rental));
    return std::move(set).update("auftrag", of_order_header(order_nr));
}

// ---- totals of an order with private positions -----------------------------------------------

// A position as "SELECT GPreisNetto, GPreisBrutto, TZ, DB1, MWSt_VH0" reads it.
struct PrivateTotalsPosition {
    std::optional<float> net;
    std::optional<float> gross;
    std::optional<float> tz;
    std::optional<float> db1;
    std::optional<std::string> vat_class;
};
TESSARO_RECORD(PrivateTotalsPosition, (net, gross, tz, db1, vat_class))

// The ten totals, each rounded to cents.
struct PrivateTotals {
    float net = 0, gross = 0, tz = 0, db1 = 0;
    float vat_reduced = 0, vat_full = 0;
    float net_reduced = 0, net_full = 0;
    float gross_reduced = 0, gross_full = 0;
};

inline PrivateTotals private_totals(const std::vector<PrivateTotalsPosition>& positions) {
    PrivateTotals t;
    for (const auto& p : positions) {
        const float n = p.net.value_or(0.0f);
        const float b = p.gross.value_or(0.0f);
        t.net += n;
        t.gross += b;
        t.tz += p.tz.value_or(0.0f);
        t.db1 += p.db1.value_or(0.0f);
        const float v = b - n;
        if (full_vat(p.vat_class)) {
            t.net_full += n;
            t.gross_full += b;
            t.vat_full += v;
        } else {
            t.net_reduced += n;
            t.gross_reduced += b;
            t.vat_reduced += v;
        }
    }
    for (float* total : {&t.net, &t.gross, &t.tz, &t.db1, &t.vat_reduced, &t.vat_full, &t.net_reduced, &t.net_full,
                         &t.gross_reduced, &t.gross_full})
        *total = sql::round_cents(*total);
    return t;
}

// The UPDATE of the order header with the totals in two-decimal form.
inline sql::Statement private_totals_update(std::uint32_t order_nr, const PrivateTotals& t) {
    return header_sums({{"SumGNetto", t.net},
                        {"SumGBrutto", t.gross},
                        {"SumTZ", t.tz},
                        {"SumDB1", t.db1},
                        {"SumMWSTHalb", t.vat_reduced},
                        {"SumMWSTVoll", t.vat_full},
                        {"SumGNettoMwstHalb", t.net_reduced},
                        {"SumGNettoMwstVoll", t.net_full},
                        {"SumGBruttoMwstHalb", t.gross_reduced},
                        {"SumGBruttoMwstVoll", t.gross_full}},
                       sql::two_decimals)
        .update("auftrag", of_order_header(order_nr));
}

// ---- statutory co-payment --------------------------------------------------------------------

// A position as "SELECT AUPosition, Zuzahlung, GPreisBrutto, MWSt_Satz, MWSt_VH0" reads it.
struct CopaymentPosition {
    std::optional<std::uint32_t> position;
    std::optional<float> copayment;
    std::optional<float> gross;
    std::optional<float> vat_rate;  // percent
    std::optional<std::string> vat_class;
};
TESSARO_RECORD(CopaymentPosition, (position, copayment, gross, vat_rate, vat_class))

// What one position is written with, each amount as it goes into the statement.
struct CopaymentWrite {
    std::uint32_t position = 0;
    float copayment = 0;      // Zuzahlung
    float copayment_net = 0;  // ZuzahlungNetto
    float gross_after = 0;    // GPreisBruttoRabattZuZahl
    float net_after = 0;      // GPreisNettoRabattZuZahl
    bool main = false;        // ZuzahlungGruppeHauptKz
};

// The eight order totals, each rounded to cents.
struct CopaymentTotals {
    float net = 0, gross = 0;
    float vat_reduced = 0, vat_full = 0;
    float net_reduced = 0, net_full = 0;
    float gross_reduced = 0, gross_full = 0;
};

struct Copayment {
    float base = 0;    // gross of the positions that bear co-payment
    float amount = 0;  // c, before rounding
    std::vector<CopaymentWrite> writes;
    CopaymentTotals totals;
};

inline float nearest_cent_count(float value) { return std::round(value * 100.0f); }

// 10 % of the gross of the bearing positions (Zuzahlung > 0), at most 10 and, when positive, at
// least 5; booked as R(c) on the first position, which also bears it: its gross after co-payment
// is g - R(c), so booked co-payment and gross after co-payment add up to the gross. The net of an
// amount is amount / (1 + rate / 100), 1.07 when the rate is NULL, in whole cents.
inline Copayment statutory_copayment(const std::vector<CopaymentPosition>& positions) {
    Copayment result;
    float base = -0.0f;
    for (const auto& p : positions) base += (p.copayment && *p.copayment > 0.0f) ? p.gross.value_or(0.0f) : 0.0f;
    result.base = base;
    const float tenth = std::min(base / 10.0f, 10.0f);
    const float c = tenth > 0.0f ? std::max(tenth, 5.0f) : tenth;
    result.amount = c;
    const float booked = sql::round_cents(c);

    CopaymentTotals sum;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto& p = positions[i];
        const float g = p.gross.value_or(0.0f);
        const float f = p.vat_rate ? *p.vat_rate / 100.0f + 1.0f : 1.07f;
        CopaymentWrite write;
        write.position = p.position.value_or(0);
        float a = g;
        if (i == 0) {
            a = g - booked;
            write.copayment = booked;
            write.copayment_net = nearest_cent_count(booked / f) / 100.0f;
            write.main = true;
        }
        const float net = nearest_cent_count(a / f) / 100.0f;
        write.gross_after = sql::round_cents(a);
        write.net_after = sql::round_cents(net);
        result.writes.push_back(write);

        const float v = a - net;
        if (full_vat(p.vat_class)) {
            sum.net_full += net;
            sum.vat_full += v;
            sum.gross_full += a;
        } else {
            sum.net_reduced += net;
            sum.vat_reduced += v;
            sum.gross_reduced += a;
        }
        sum.gross += a;
        sum.net += net;
    }
    for (float* total : {&sum.net, &sum.gross, &sum.vat_reduced, &sum.vat_full, &sum.net_reduced, &sum.net_full,
                         &sum.gross_reduced, &sum.gross_full})
        *total = sql::round_cents(*total);
    result.totals = sum;
    return result;
}

// The UPDATE of one position with its co-payment values in shortest form.
inline sql::Statement copayment_position_update(std::uint32_t order_nr, const CopaymentWrite& w) {
    using sql::shortest;
    sql::Columns set(sql::Absent::left_out, "=");
    set.written("Zuzahlung", shortest(w.copayment)).written("ZuzahlungNetto", shortest(w.copayment_net));
    set.written("GPreisBruttoRabattZuZahl", shortest(w.gross_after));
    set.written("GPreisNettoRabattZuZahl", shortest(w.net_after));
    set.written("ZuzahlungGruppeNr", "1").written("ZuzahlungLfdNr", "1").quoted("ZuzahlungBerech", "M");
    set.flag("ZuzahlungGruppeHauptKz", w.main);
    return std::move(set).update(
        "Auftragsposition",
        sql::Where().number("Auftragsposition.AuftragNr", order_nr).number("Auftragsposition.AUPosition", w.position));
}

// The UPDATE of the order header with the eight totals in shortest form.
inline sql::Statement copayment_totals_update(std::uint32_t order_nr, const CopaymentTotals& t) {
    return vat_sums(t).update("auftrag", of_order_header(order_nr));
}

}  // namespace tessaro::handler
