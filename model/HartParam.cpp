/*
 * Gives the four HART settings their start values and compares them as tuples; a new setting has
 * to join both functions.
 */
#include "model/HartParam.h"

#include <tuple>

CHartParam::CHartParam() { SetDefaults(); }

BOOL CHartParam::IsEqual(const CHartParam& other) const {
    auto settings = [](const CHartParam& p) {
        return std::tie(p.m_nHartOn, p.m_nRetry, p.m_nPreambles, p.m_nInternalScan);
    };
    return settings(*this) == settings(other);
}

void CHartParam::SetDefaults() {
    m_nHartOn = 1;
    m_nRetry = 3;
    m_nPreambles = 15;
    m_nInternalScan = 1;
}
