"""A Modbus TCP server of an outside implementation (pymodbus) for the scanner's client tests.

Serves file 0x3001 from a table (records of 32 registers, record n holding 0x0n00 + register
index) for read and write file record, and device identification from pymodbus's identity.
Listens on 127.0.0.1 on a free port and prints the port first; runs until it is killed.
pymodbus 3.0.0rc1's own file-record requests read nothing and store nothing, and its read
response packs its sub-response head in the wrong order, so both are replaced here.
"""
import asyncio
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
            regs[:r.record_length] = values
        return WriteFileRecordResponse(self.records)


async def main():
    identity = ModbusDeviceIdentification(info_name={
        "VendorName": "Halvern",
        "ProductCode": "8111",
        "MajorMinorRevision": "5.3",
    })
    context = ModbusServerContext(slaves=ModbusSlaveContext(), single=True)
    server = ModbusTcpServer(context, identity=identity, address=("127.0.0.1", 0))
    for cls in (TableReadRequest, TableWriteRequest):
        server.decoder.register(cls)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(server.server.sockets[0].getsockname()[1], flush=True)
    await task


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
