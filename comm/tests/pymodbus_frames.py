"""Builds Modbus RTU frames with pymodbus, one per input line, and prints each in hex:

    read UNIT FILE RECORD WORDS         Read File Record (20)
    write UNIT FILE RECORD HEXDATA      Write File Record (21)
    reg UNIT ADDRESS VALUE              Write Single Register (6)
    readanswer UNIT HEXDATA             the answer to a read (with a correct sub-response header)
    exception UNIT FUNCTION CODE        an exception response
"""
import struct
import sys

from pymodbus.file_message import FileRecord, ReadFileRecordRequest, WriteFileRecordRequest
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.register_write_message import WriteSingleRegisterRequest
from pymodbus.utilities import computeCRC


def frame(message, unit):
    message.unit_id = unit
    return ModbusRtuFramer(None).buildPacket(message)


def raw(unit, function, body):
    packet = struct.pack(">BB", unit, function) + body
    return packet + struct.pack(">H", computeCRC(packet))


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    kind, unit = f[0], int(f[1])
    if kind == "read":
        r = FileRecord(file_number=int(f[2]), record_number=int(f[3]), record_length=int(f[4]))
        out = frame(ReadFileRecordRequest([r]), unit)
    elif kind == "write":
        data = bytes.fromhex(f[4])
        r = FileRecord(file_number=int(f[2]), record_number=int(f[3]), record_data=data)
        out = frame(WriteFileRecordRequest([r]), unit)
    elif kind == "reg":
        out = frame(WriteSingleRegisterRequest(int(f[2]), int(f[3])), unit)
    elif kind == "readanswer":
        data = bytes.fromhex(f[2])
        body = struct.pack(">BB", len(data) + 1, 6) + data
        out = raw(unit, 20, struct.pack("B", len(body)) + body)
    elif kind == "exception":
        out = raw(unit, int(f[2]) | 0x80, struct.pack("B", int(f[3])))
    else:
        raise SystemExit("unknown line: " + line)
    print(out.hex())
