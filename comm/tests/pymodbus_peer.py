"""A Modbus RTU server of pymodbus on a serial device, serving file records (functions 20 and
21) from a dictionary and holding registers (function 6) from pymodbus's own data store.

    /usr/bin/python3 pymodbus_peer.py DEVICE UNIT

Prints "ready" once the device is open, then serves until it is ended. A read of a record that
was never written is answered with exception 2 (illegal data address).

pymodbus 3.0.0 leaves file records unimplemented (its read answers nothing, and its read
response packs the sub-response header in the wrong order), so both requests get an execute()
here and the read response a correct encode().
"""
import asyncio
import struct
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.file_message import (
    FileRecord,
    ReadFileRecordRequest,
    ReadFileRecordResponse,
    WriteFileRecordRequest,
    WriteFileRecordResponse,
)
from pymodbus.pdu import ModbusExceptions
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

RECORDS = {}


class FixedReadResponse(ReadFileRecordResponse):
    def encode(self):
        body = b"".join(struct.pack(">BB", len(r.record_data) + 1, 6) + r.record_data for r in self.records)
        return struct.pack("B", len(body)) + body


class ServedReadRequest(ReadFileRecordRequest):
    def execute(self, context):
        answers = []
        for r in self.records:
            data = RECORDS.get((r.file_number, r.record_number))
            if data is None:
                return self.doException(ModbusExceptions.IllegalAddress)
            data = (data + bytes(2 * r.record_length))[: 2 * r.record_length]
            answers.append(FileRecord(file_number=r.file_number, record_number=r.record_number, record_data=data))
        return FixedReadResponse(answers)


class ServedWriteRequest(WriteFileRecordRequest):
    def execute(self, context):
        for r in self.records:
            RECORDS[(r.file_number, r.record_number)] = bytes(r.record_data)
        return WriteFileRecordResponse(self.records)


async def main(device, unit):
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0] * 100))
    context = ModbusServerContext(slaves={unit: store}, single=False)
    server = await StartAsyncSerialServer(
        context=context,
        framer=ModbusRtuFramer,
        port=device,
        baudrate=9600,
        bytesize=8,
        parity="N",
        stopbits=1,
        defer_start=True,
    )
    await server.start()
    if server.transport is None:
        print("failed to open " + device, flush=True)
        sys.exit(1)
    for f in (ServedReadRequest, ServedWriteRequest):
        server.decoder.register(f)
    print("ready", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2])))
