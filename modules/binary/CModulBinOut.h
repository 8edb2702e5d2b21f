#pragma once
// The binary output modules: the relays CModulBinOutA (2 channels), CModulBinOutD (4, 230 V AC)
// and CModulBinOutE (8, 24 V DC), the active outputs CModulBinOutF (8 channels), CModulBinOutB
// and CModulBinOutC (4 channels with line-fault limits) and the six supply variants of the
// four-channel active output, CModulBinOutGroupA to F on CModulBinOutGroupBase.
//
// Each is a kind of the binary family (CBinaryModulOf, see BinaryModul.h) over its own channel
// class: CBinChannel for A, D, E and F, CAdvBinChannel (with the line-break and short-circuit
// limits) for B, C and the group variants. The channels live in a container of that class, so a
// copy or an assignment copies them as what they are.
//
// CModulBinOutBase is what every binary output module answers, whatever its channel class: the
// identifier byte, whether the module has input data, its channels as binary channels and, where
// they have limits, as line-fault channels. Its run-time class record stands between CModul and
// the records of the module classes.

#include "model/Channel.h"
#include "modules/binary/BinaryModul.h"

class CModulBinOutBase {
public:
    static CRuntimeClass classCModulBinOutBase;

    virtual ~CModulBinOutBase() = default;

    // The module as a binary output module; nullptr for any other module.
    static CModulBinOutBase* Of(CModul* modul) { return dynamic_cast<CModulBinOutBase*>(modul); }
    virtual CModul& Modul() = 0;

    // The PROFIBUS identifier text ("0x20", "0x30", "0x31").
    virtual CString GetCfgIdentifier() const = 0;
    // The identifier text's hexadecimal digits after its first two characters, up to the first
    // other character (0 without any); stored through `out` when given, and answered.
    int GetCfgIdentifierValue(int* out) const;
    // Bit 4 (input data: the line-fault bits) and bit 5 (output data) of the identifier.
    int HasInputData() const { return (GetCfgIdentifierValue(nullptr) >> 4) & 1; }
    int HasOutputData() const { return (GetCfgIdentifierValue(nullptr) >> 5) & 1; }

    // Channel i (0 to the channel count - 1) as a binary channel; nullptr outside the channels.
    virtual CBinChannel* GetBinChannel(int i) = 0;
    // Channel i with its line-fault limits; nullptr for a module whose channels have none.
    virtual CAdvBinChannel* GetAdvBinChannel(int i) = 0;
};

namespace modules::binary {

template <class Ch>
class CBinOutModul : public CBinaryModulOf<Ch>, public CModulBinOutBase {
public:
    using Kind = KindDescriptor<Ch>;

    // Every channel is an output; `lfdOn` 0 switches line-fault detection off on every channel.
    // `qelBackplaneMask`: the backplane types the module stands on in a Qel station.
    CBinOutModul(const Kind& kind, int lfdOn, int qelBackplaneMask = 255);
    // A copy keeps the input byte the source's frame-description input pass recorded.
    CBinOutModul(const CBinOutModul& src)
        : CBinaryModulOf<Ch>(src), CModulBinOutBase(src), m_nQelBackplaneMask(src.m_nQelBackplaneMask) {
        this->m_nFrameInputAddress = src.m_nFrameInputAddress;
    }
    ~CBinOutModul() override;

    CModul& Modul() override { return *this; }
    CString GetCfgIdentifier() const override { return LoadText(this->m_kind.cfgTextId); }
    CBinChannel* GetBinChannel(int i) override { return ChannelAt(i); }
    CAdvBinChannel* GetAdvBinChannel(int i) override;

    // The kind's terminal strip: 6, 8 or 16 positions.
    int GetTerminalCount() const override { return this->m_kind.TerminalCount(); }
    BOOL IsMultiChannelOutput() const override { return this->m_kind.channels > 2 ? TRUE : FALSE; }
    // Channels 5 to 8: two bits each from bit 0, the on/off bit inverted by the input logic; 0
    // for a module of four channels or fewer.
    int GetStatusWord2() const override;
    // In a Qel station the kind's backplane types; in a Zun station every type.
    int GetBackplaneMask(int zun) const override { return zun == 0 ? m_nQelBackplaneMask : 255; }

    // The input byte the frame description's input pass kept for the output pass.
    int GetFrameInputAddress() const { return this->m_nFrameInputAddress; }

protected:
    Ch* ChannelAt(int i) {
        return i >= 0 && size_t(i) < this->m_aChannels.size() ? &this->m_aChannels[size_t(i)] : nullptr;
    }

private:
    int m_nQelBackplaneMask;
};

extern template class CBinOutModul<CBinChannel>;
extern template class CBinOutModul<CAdvBinChannel>;

}  // namespace modules::binary

// ---- the relays and the eight-channel active output ------------------------------------------------

// Declares a binary output module class over the channel class CH: its run-time class, default
// and copy constructors, the assignment of another module's settings (slot, firmware major,
// remark and every channel with all its settings; texts, TAG and type code stay) and its kind.
#define QZ_BINOUT_CLASS(NAME, CH)                           \
    class NAME : public modules::binary::CBinOutModul<CH> { \
        DECLARE_DYNAMIC(NAME)                               \
    public:                                                 \
        NAME();                                             \
        NAME(const NAME& src) = default;                    \
        NAME& operator=(const NAME& src);                   \
        ~NAME() override = default;                         \
        static const modules::KindDescriptor<CH>& Kind();   \
    };

QZ_BINOUT_CLASS(CModulBinOutA, CBinChannel)
QZ_BINOUT_CLASS(CModulBinOutD, CBinChannel)
QZ_BINOUT_CLASS(CModulBinOutE, CBinChannel)
QZ_BINOUT_CLASS(CModulBinOutF, CBinChannel)

// ---- the four-channel active outputs with line-fault limits -----------------------------------------

QZ_BINOUT_CLASS(CModulBinOutB, CAdvBinChannel)
QZ_BINOUT_CLASS(CModulBinOutC, CAdvBinChannel)
#undef QZ_BINOUT_CLASS

// The six supply variants share the group base: its assignment serves them all, each variant
// adds its texts, type codes and limits.
class CModulBinOutGroupBase : public modules::binary::CBinOutModul<CAdvBinChannel> {
    DECLARE_DYNAMIC(CModulBinOutGroupBase)
public:
    CModulBinOutGroupBase(const CModulBinOutGroupBase& src) = default;
    CModulBinOutGroupBase& operator=(const CModulBinOutGroupBase& src);
    ~CModulBinOutGroupBase() override = default;

protected:
    // The variant's kind; its default row's limits go to every channel.
    CModulBinOutGroupBase(const modules::KindDescriptor<CAdvBinChannel>& kind, double lineBreak, double shortCircuit);
};

#define QZ_BINOUT_GROUPS(X) X(A) X(B) X(C) X(D) X(E) X(F)

#define QZ_BINOUT_GROUP(X)                                               \
    class CModulBinOutGroup##X : public CModulBinOutGroupBase {          \
        DECLARE_DYNAMIC(CModulBinOutGroup##X)                            \
    public:                                                              \
        CModulBinOutGroup##X();                                          \
        CModulBinOutGroup##X(const CModulBinOutGroup##X& src) = default; \
        ~CModulBinOutGroup##X() override = default;                      \
        static const modules::KindDescriptor<CAdvBinChannel>& Kind();    \
    };
QZ_BINOUT_GROUPS(QZ_BINOUT_GROUP)
#undef QZ_BINOUT_GROUP
