/*
 * Turns a baud rate and a parity code into the settings text: 9600 and kComParityOdd give
 * "9600,O,8,1".
 */
#include "comm/ComParam.h"

char CComParamBlock::ParityLetter(int parity) {
    switch (parity) {
        case kComParityEven:
            return 'E';
        case kComParityOdd:
            return 'O';
        default:
            return 'N';
    }
}

CString CComParamBlock::SettingsText(int baud, int parity) {
    CString text;
    text.Format("%d,%c,8,1", baud, ParityLetter(parity));
    return text;
}
