OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,2,65535,out,0,0,2,8421376
3
55.832942,37.856166,0,-10,*,*,*
55.833002,37.856248,0,-11,*,*,*
55.83325,37.856725,1,-14.75,*,*,*

