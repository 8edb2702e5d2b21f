"""A pymodbus RTU client that works the station simulator's pseudo-terminal.

usage: pymodbus_peer.py PORT BAUD UNIT OP...
OP: r:SLOT:INDEX:WORDS (function 20) or w:SLOT:INDEX:HEXDATA (function 21).
Prints one line per operation: the record data in hex, "ok" for a write whose echo pymodbus
accepted, "exception N" or "no answer".
"""
import sys

from pymodbus.client import ModbusSerialClient
from pymodbus.file_message import FileRecord, ReadFileRecordRequest, WriteFileRecordRequest

SERVICE_FILE = 0x3001


def main():
    port, baud, unit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    client = ModbusSerialClient(method="rtu", port=port, baudrate=baud, timeout=2, retries=0)
    if not client.connect():
        print("cannot open", port)
        return 1
    for op in sys.argv[4:]:
        kind, slot, index, arg = op.split(":")
        number = int(slot) * 256 + int(index)
        if kind == "r":
            record = FileRecord(file_number=SERVICE_FILE, record_number=number, record_length=int(arg))
            answer = client.execute(ReadFileRecordRequest([record], unit=unit))
        else:
            data = bytes.fromhex(arg)
            record = FileRecord(file_number=SERVICE_FILE, record_number=number, record_data=data)
            answer = client.execute(WriteFileRecordRequest([record], unit=unit))
        if not answer.isError():
            if kind == "r":
                print(" ".join(r.record_data.hex() for r in answer.records))
            else:
                echoed = answer.records[0]
                same = (echoed.file_number, echoed.record_number, bytes(echoed.record_data)) == (SERVICE_FILE, number, data)
                print("ok" if same else "wrong echo")
        elif hasattr(answer, "exception_code"):
            print("exception", answer.exception_code)
        else:
            print("no answer")
    client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
