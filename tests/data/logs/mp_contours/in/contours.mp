; map
[IMG ID]
Name=lake
CodePage=1251
[END-IMG ID]

[POI]
Type=0x6616
Label=7
Data0=(55.1,37.1)
[END]
[POLYLINE]
Type=0x22
Label=5
Data0=(55.10001,37.20002),(55.10011,37.20012)
Data1=(55.2,37.3)
[END]
  [polyline]  
label=0
data0=(55.3,37.4),(55.31,37.41)
[END]
[POLYLINE]
Data0=(55.5,37.5)
[END]
[POLYLINE]
Label=Глубина 2,5
Data0=(55.6,37.6)
[END]
[POLYGON]
Label=9
Data0=(55.7,37.7)
[END]
