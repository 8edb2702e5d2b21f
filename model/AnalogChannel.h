#pragma once
// Analog channel classes: scaling of the device's raw values and the settings of the counter,
// temperature, transmitter-supply and output-isolator channels. They follow the copy, assign,
// compare and reset rules of CChannel (see Channel.h); each class adds its own fields on top
// of its base class's operation.
//
//   CChannel
//     CAnalogChannel
//       CAdvAnalogChannel        counter channels
//         CThermoChannel         resistance thermometer and voltage channels
//           CThermoSpgChannel    thermocouple channels
//       CAnalogHartChannel
//         CCurrentOutputChannel  output isolator channels
//         CTransmitterChannel    transmitter supply channels

#include "model/Channel.h"
#include "model/HartParam.h"

class CAnalogChannel : public CChannel {
    DECLARE_DYNAMIC(CAnalogChannel)
public:
    CAnalogChannel();
    // Copies every field; the signal percentage of the copy starts at 0.
    CAnalogChannel(const CAnalogChannel& other);
    // Copies every field except the status bits and the signal percentage.
    CAnalogChannel& operator=(const CAnalogChannel& other);
    ~CAnalogChannel() override = default;

    BOOL IsEqual(const CAnalogChannel& other) const;
    void SetDefaults();

    // Signal in % of the scale range: raw at the lower scale limit is 0 %, at the upper one
    // 100 %; values outside the range give percentages below 0 or above 100.
    CAnalogChannel& SetRawValue(UINT raw);
    float GetSignalPercent() const { return m_fSignalPercent; }

    int GetScaleStatus() const { return m_nScaleStatus; }
    void SetScaleStatus(int status) { m_nScaleStatus = status; }
    int GetLowerScaleLimit() const { return m_nLowerScaleLimit; }
    void SetLowerScaleLimit(int raw) { m_nLowerScaleLimit = raw; }
    int GetUpperScaleLimit() const { return m_nUpperScaleLimit; }
    void SetUpperScaleLimit(int raw) { m_nUpperScaleLimit = raw; }
    int GetLowerValueLimit() const { return m_nLowerValueLimit; }
    void SetLowerValueLimit(int raw) { m_nLowerValueLimit = raw; }
    int GetUpperValueLimit() const { return m_nUpperValueLimit; }
    void SetUpperValueLimit(int raw) { m_nUpperValueLimit = raw; }
    int GetFilter() const { return m_nFilter; }
    void SetFilter(int percentPerSecond) { m_nFilter = percentPerSecond; }
    int GetFailSafeWithStatus() const { return m_bFailSafeWithStatus; }
    void SetFailSafeWithStatus(int withStatus) { m_bFailSafeWithStatus = withStatus; }
    int GetSimulationWithStatus() const { return m_bSimulationWithStatus; }
    void SetSimulationWithStatus(int withStatus) { m_bSimulationWithStatus = withStatus; }
    // HART channels: number of HART variables in the cyclic data; counters: the counter mode.
    int GetMeasurementMethode() const { return m_nMeasurementMethode; }
    void SetMeasurementMethode(int methode) { m_nMeasurementMethode = methode; }

protected:
    int m_nScaleStatus;
    int m_nLowerScaleLimit;  // raw value at 0 %
    int m_nUpperScaleLimit;  // raw value at 100 %
    int m_nLowerValueLimit;
    int m_nUpperValueLimit;
    int m_nFilter;  // % per second
    int m_bFailSafeWithStatus;
    int m_bSimulationWithStatus;
    int m_nMeasurementMethode;
    float m_fSignalPercent = 0.0f;  // last measured signal; not a setting

private:
    void ResetOwnSettings();
    // The analog settings of c (all fields but the signal percentage) as a tuple of references.
    template <class Self>
    static auto OwnSettings(Self& c);
};

class CAdvAnalogChannel : public CAnalogChannel {
    DECLARE_DYNAMIC(CAdvAnalogChannel)
public:
    CAdvAnalogChannel();
    CAdvAnalogChannel(const CAdvAnalogChannel& other) = default;
    CAdvAnalogChannel& operator=(const CAdvAnalogChannel& other) = default;
    ~CAdvAnalogChannel() override = default;

    // The cycle time is not compared.
    BOOL IsEqual(const CAdvAnalogChannel& other) const;
    void SetDefaults();

    int GetLfdDelay() const { return m_nLfdDelay; }
    void SetLfdDelay(int delay) { m_nLfdDelay = delay; }
    float GetLowerRange() const { return m_fLowerRange; }
    void SetLowerRange(float value) { m_fLowerRange = value; }
    float GetUpperRange() const { return m_fUpperRange; }
    void SetUpperRange(float value) { m_fUpperRange = value; }
    int GetCycleTime() const { return m_nCycleTime; }
    void SetCycleTime(int ms) { m_nCycleTime = ms; }

protected:
    int m_nLfdDelay;
    float m_fLowerRange;
    float m_fUpperRange;
    int m_nCycleTime;

private:
    void ResetOwnSettings();
};

class CThermoChannel : public CAdvAnalogChannel {
    DECLARE_DYNAMIC(CThermoChannel)
public:
    CThermoChannel();
    CThermoChannel(const CThermoChannel& other) = default;
    CThermoChannel& operator=(const CThermoChannel& other) = default;
    ~CThermoChannel() override = default;

    BOOL IsEqual(const CThermoChannel& other) const;
    void SetDefaults();

    // Mains filter: 0 = 50 Hz, 1 = 60 Hz.
    int GetLineFilter() const { return m_nPowerSupplyFilter; }
    void SetLineFilter(int filter) { m_nPowerSupplyFilter = filter; }
    // Temperature scale: 0 degrees Celsius, 1 degrees Fahrenheit.
    int IsFahrenheit() const { return m_nTemperatureScale; }
    void SetFahrenheit(int scale) { m_nTemperatureScale = scale; }
    int GetSensor() const { return m_nSensor; }
    void SetSensor(int sensor) { m_nSensor = sensor; }
    float GetReferenceValue() const { return m_fReferenceValue; }
    void SetReferenceValue(float value) { m_fReferenceValue = value; }

protected:
    int m_nPowerSupplyFilter;
    int m_nTemperatureScale;
    int m_nSensor;
    int m_nOption;  // carried along by copy, comparison and reset
    float m_fReferenceValue;

private:
    void ResetOwnSettings();
};

class CThermoSpgChannel : public CThermoChannel {
    DECLARE_DYNAMIC(CThermoSpgChannel)
public:
    CThermoSpgChannel();
    CThermoSpgChannel(const CThermoSpgChannel& other) = default;
    CThermoSpgChannel& operator=(const CThermoSpgChannel& other) = default;
    ~CThermoSpgChannel() override = default;

    BOOL IsEqual(const CThermoSpgChannel& other) const;
    void SetDefaults();

    // Scan rate of the cold-junction sensor, 1 to 255.
    int GetScanRate() const { return m_nScanRate; }
    void SetScanRate(int rate) { m_nScanRate = rate; }

protected:
    int m_nScanRate;

private:
    void ResetOwnSettings();
};

class CAnalogHartChannel : public CAnalogChannel {
    DECLARE_DYNAMIC(CAnalogHartChannel)
public:
    CAnalogHartChannel() = default;
    CAnalogHartChannel(const CAnalogHartChannel& other) = default;
    CAnalogHartChannel& operator=(const CAnalogHartChannel& other) = default;
    ~CAnalogHartChannel() override = default;

    BOOL IsEqual(const CAnalogHartChannel& other) const;
    void SetDefaults();

    // The embedded HART settings (never null).
    CHartParam* GetHartParam() { return &m_HartParam; }
    const CHartParam* GetHartParam() const { return &m_HartParam; }

protected:
    CHartParam m_HartParam;
};

class CCurrentOutputChannel : public CAnalogHartChannel {
    DECLARE_DYNAMIC(CCurrentOutputChannel)
public:
    // An output channel from the start.
    CCurrentOutputChannel();
    CCurrentOutputChannel(const CCurrentOutputChannel& other) = default;
    CCurrentOutputChannel& operator=(const CCurrentOutputChannel& other) = default;
    ~CCurrentOutputChannel() override = default;

    BOOL IsEqual(const CCurrentOutputChannel& other) const;
    void SetDefaults();

    float GetMinCurrent() const { return m_fMinCurrent; }  // mA
    void SetMinCurrent(float mA) { m_fMinCurrent = mA; }

protected:
    float m_fMinCurrent;

private:
    void ResetOwnSettings();
};

class CTransmitterChannel : public CAnalogHartChannel {
    DECLARE_DYNAMIC(CTransmitterChannel)
public:
    CTransmitterChannel();
    CTransmitterChannel(const CTransmitterChannel& other) = default;
    CTransmitterChannel& operator=(const CTransmitterChannel& other) = default;
    ~CTransmitterChannel() override = default;

    BOOL IsEqual(const CTransmitterChannel& other) const;
    void SetDefaults();

    float GetLowerAlarmLimit() const { return m_fLowerAlarmLimit; }  // mA
    void SetLowerAlarmLimit(float mA) { m_fLowerAlarmLimit = mA; }
    float GetUpperAlarmLimit() const { return m_fUpperAlarmLimit; }  // mA
    void SetUpperAlarmLimit(float mA) { m_fUpperAlarmLimit = mA; }

protected:
    float m_fLowerAlarmLimit;
    float m_fUpperAlarmLimit;

private:
    void ResetOwnSettings();
};
