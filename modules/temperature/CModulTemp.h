#pragma once
// The five temperature and voltage converter classes (see TempModul.h): each names its
// descriptor and its channel class; everything else is the family's.
//
//   CModulTempA  RTD, 1 channel         5001, 5101, 5201   CThermoChannel
//   CModulTempB  TC/mV, 1 channel       5002, 5102, 5202   CThermoSpgChannel
//   CModulTempC  RTD, 4 channels        5004, 5104, 5204   CThermoChannel
//   CModulTempD  TC/mV, 4 channels      5005, 5105, 5205   CThermoSpgChannel
//   CModulTempE  voltage, 1 channel     5006, 5106, 5206   CThermoChannel

#include "modules/temperature/TempModul.h"

// The classes, for a macro taking the letter and the channel class.
#define QZ_TEMP_CLASSES(X) \
    X(A, CThermoChannel) X(B, CThermoSpgChannel) X(C, CThermoChannel) X(D, CThermoSpgChannel) X(E, CThermoChannel)

#define QZ_TEMP_CLASS(X, CH)                                                                 \
    class CModulTemp##X : public modules::temperature::CTempModul<CH> {                      \
        DECLARE_DYNAMIC(CModulTemp##X)                                                       \
                                                                                             \
    public:                                                                                  \
        CModulTemp##X();                                                                     \
        CModulTemp##X(const CModulTemp##X& src) = default;                                   \
        CModulTemp##X& operator=(const CModulTemp##X& src) {                                 \
            AssignFrom(src);                                                                 \
            return *this;                                                                    \
        }                                                                                    \
        ~CModulTemp##X() override = default;                                                 \
        static const modules::temperature::TempKind<CH>& Kind();                             \
    };
QZ_TEMP_CLASSES(QZ_TEMP_CLASS)
#undef QZ_TEMP_CLASS
