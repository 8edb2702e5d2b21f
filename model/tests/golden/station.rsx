[INFORMATION]
Number of Modules=5
App.-Modes=768
Zun Remote I/O=0
Redundancy=0
Zun-PowerSupply=2
File version=S6.8
Firmware version=6.10
PIC version=1.2
[MODUL1]
Device=8105
Slot=0
Active=1
TagNo=CU-01
Remark=
Runswap Status Delete=0
Runswap Status Insert=0
Map Offset Out=65
Map Offset In=65
[MODUL2]
Device=1101
Slot=1
Active=0
TagNo=TI-101
Remark=Level = high; see TagNo. K2
Runswap Status Delete=0
Runswap Status Insert=1
Map Offset Out=0
Map Offset In=0
Family Value=5
[MODUL3]
Device=3101
Slot=2
Active=1
TagNo=PT 201
Remark=
Runswap Status Delete=0
Runswap Status Insert=1
Map Offset Out=0
Map Offset In=0
Family Value=7
[MODUL4]
Device=1103
Slot=5
Active=1
TagNo=FQ-5
Remark=
Runswap Status Delete=0
Runswap Status Insert=1
Map Offset Out=0
Map Offset In=0
Family Value=-3
[MODUL5]
Device=6101
Slot=7
Active=1
TagNo=
Remark=
Runswap Status Delete=0
Runswap Status Insert=1
Map Offset Out=0
Map Offset In=0
Family Value=0
