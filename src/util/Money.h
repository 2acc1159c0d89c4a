/*
 * A fixed-point amount: Money stores a qint64 count of ten-thousandths, so addition, subtraction
 * and comparisons work on raw counts without rounding, while multiplying or dividing by a double
 * converts to double and rounds back through fromDouble.
 */
#pragma once
// Money: a signed 64-bit fixed-point amount with four decimals (value x 10000).

#include <QtGlobal>
#include <cmath>

namespace sdm {

class Money
{
public:
    constexpr Money() = default;
    // Takes the count of ten-thousandths unchanged: fromRaw(12345) is 1.2345.
    static constexpr Money fromRaw(qint64 raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    // Rounds to the nearest unit of the fourth decimal.
    static Money fromDouble(double amount) { return fromRaw(qint64(std::llround(amount * 10000.0))); }

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / 10000.0; }
    constexpr bool isZero() const { return m_raw == 0; }

    friend constexpr Money operator+(Money a, Money b) { return fromRaw(a.m_raw + b.m_raw); }
    friend constexpr Money operator-(Money a, Money b) { return fromRaw(a.m_raw - b.m_raw); }
    friend constexpr Money operator-(Money a) { return fromRaw(-a.m_raw); }
    // Rounded again after the double product: 10.0000 times 0.333 is 3.33, raw 33300.
    friend Money operator*(Money a, double f) { return fromDouble(a.toDouble() * f); }
    friend Money operator/(Money a, double d) { return fromDouble(a.toDouble() / d); }
    Money &operator+=(Money o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    friend constexpr bool operator==(Money a, Money b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(Money a, Money b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_raw < b.m_raw; }
    friend constexpr bool operator<=(Money a, Money b) { return a.m_raw <= b.m_raw; }
    friend constexpr bool operator>(Money a, Money b) { return a.m_raw > b.m_raw; }
    friend constexpr bool operator>=(Money a, Money b) { return a.m_raw >= b.m_raw; }

private:
    // Amount times 10000; 0 by default.
    qint64 m_raw = 0;
};

// The "no number" sentinel of the program.
constexpr int kNoNumber = -230973;

} // namespace sdm
