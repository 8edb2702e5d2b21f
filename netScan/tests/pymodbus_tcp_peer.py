"""A Modbus TCP server of an outside implementation (pymodbus) for the scanner's client tests.

Serves file 0x3001 from a table (records 0 to 3 of 32 registers, record n holding 0x0n00 +
register index; record 49, the command record, and record 0x8F01 of 32 registers of 0) for read
and write file record, and device identification from pymodbus's identity. Listens on a free
port of 127.0.0.1 (or of the loopback address after --address) and prints the port first; runs
until it is killed. Options: --address A; --port P (that port instead of a free one); --record
N=HEX (record N holds these bytes instead); --journal PATH (every write sub-request is appended
as "record hex-bytes", one a line, before it is answered); --private-network (the caller runs in
a network namespace of its own, whose addresses reach no other machine: any address of it).
pymodbus 3.0.0rc1's own file-record requests read nothing and store nothing, and its read
response packs its sub-response head in the wrong order, so both are replaced here.
"""
import argparse
import asyncio
import ipaddress
import logging
import struct
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext
from pymodbus.device import ModbusDeviceIdentification
from pymodbus.file_message import (ReadFileRecordRequest, ReadFileRecordResponse,
                                   WriteFileRecordRequest, WriteFileRecordResponse)
from pymodbus.pdu import ModbusExceptions
from pymodbus.server.async_io import ModbusTcpServer

FILE = 0x3001
RECORDS = {n: [(n << 8) + i for i in range(32)] for n in range(4)}
RECORDS[49] = [0] * 32
RECORDS[0x8F01] = [0] * 32
JOURNAL = None


class TableReadResponse(ReadFileRecordResponse):
    def encode(self):
        body = b"".join(struct.pack(">BB", len(r.record_data) + 1, 6) + r.record_data for r in self.records)
        return struct.pack("B", len(body)) + body


class TableReadRequest(ReadFileRecordRequest):
    def execute(self, context):
        out = []
        for r in self.records:
            regs = RECORDS.get(r.record_number) if r.file_number == FILE else None
            if regs is None or r.record_length > len(regs):
                return self.doException(ModbusExceptions.IllegalAddress)
            data = b"".join(struct.pack(">H", v) for v in regs[:r.record_length])
            out.append(type(r)(file_number=r.file_number, record_number=r.record_number, record_data=data))
        return TableReadResponse(out)


class TableWriteRequest(WriteFileRecordRequest):
    def execute(self, context):
        for r in self.records:
            regs = RECORDS.get(r.record_number) if r.file_number == FILE else None
            if regs is None or r.record_length > len(regs):
                return self.doException(ModbusExceptions.IllegalAddress)
            values = struct.unpack(">%dH" % r.record_length, r.record_data)
            if JOURNAL:
                with open(JOURNAL, "a") as journal:
                    journal.write("%d %s\n" % (r.record_number, r.record_data.hex().upper()))
            regs[:r.record_length] = values
        return WriteFileRecordResponse(self.records)


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--private-network", action="store_true")
    parser.add_argument("--record", action="append", default=[])
    parser.add_argument("--journal")
    args = parser.parse_args()
    if not ipaddress.ip_address(args.address).is_loopback and not args.private_network:
        parser.error("loopback addresses only")
    for spec in args.record:
        number, data = spec.split("=")
        raw = bytes.fromhex(data)
        RECORDS[int(number, 0)] = list(struct.unpack(">%dH" % (len(raw) // 2), raw))
    return args


async def main(args):
    identity = ModbusDeviceIdentification(info_name={
        "VendorName": "Halvern",
        "ProductCode": "8111",
        "MajorMinorRevision": "5.3",
    })
    context = ModbusServerContext(slaves=ModbusSlaveContext(), single=True)
    server = ModbusTcpServer(context, identity=identity, address=(args.address, args.port))
    for cls in (TableReadRequest, TableWriteRequest):
        server.decoder.register(cls)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(server.server.sockets[0].getsockname()[1], flush=True)
    await task


if __name__ == "__main__":
    logging.disable(logging.ERROR)  # a client's disconnect is logged as an error
    ARGS = options()
    JOURNAL = ARGS.journal
    try:
        asyncio.run(main(ARGS))
    except KeyboardInterrupt:
        sys.exit(0)
