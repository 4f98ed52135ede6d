#!/usr/bin/env python3
"""Writes calcert2.txt, the certificate template, beside this script (code page 1252, CR LF).

The five result blocks differ only in their condition, so they are written from one pattern
here; edit this script and run it again rather than the blocks by hand."""
import pathlib

HEADER = r"""
# calcert2.txt: the calibration certificate, written by make_calcert2.py. Form template
# language, code page 1252, units of 0.1 mm, y measured down from the top of the printable area.
# To change the certificate, copy this file into the user's data folder and edit the copy there.
#
# Page 1: header, tool and device details, one block per record (the main result, then extra
# results 1 to 4 where present) with a row per test point, then the tail (tolerance, names,
# signatures). Page 2: header, notes (the footer block) and the optional texts.
#
# The program repeats a block's loop once per test point and moves to the next block when the
# loop is left. An absent extra result still takes its loop (drawing nothing), so the blocks
# after it keep their numbers; before each extra result the template asks whether the tail is
# due (TailBlock without FooterBlock: only the drawing pass on page 1 answers so) and then skips
# the remaining blocks. The one page break is guarded by %npage~, so every pass ends.

origin=topleft
font=Liberation Sans,1
font=Liberation Sans,2,b
textcolour=000000
linecolour=000000
linewidth=3

# ---- Header (every page) ----
justify=L
pos=%picx~,%picy~
picture=%picfilename~,%picwidth~
justify=R
setfont=2,13
pos=1950,30
text=%company~
setfont=1,9
pos=1950,95
text=%header1~
pos=1950,135
text=%header2~
pos=1950,175
text=%header3~
justify=C
setfont=2,16
pos=1025,235
text=CALIBRATION CERTIFICATE
setfont=2,10
justify=L
pos=100,330
text=Certificate No. %certificate~
justify=R
pos=1950,330
text=Page %npage~ of %npageof~
if=Is_Printed
justify=C
pos=1025,330
text=Copy
endif=Is_Printed
line=100,385,1950,385

var body=0
if=(%npage~=1)
var body=1
endif=(%npage~=1)

# ---- Page 1 ----
if=(%npage~=1)

# Tool, customer and device details: three columns of five rows.
setfont=2,8
justify=L
pos=100,410
text=Customer
pos=100,446
text=Address
pos=100,554
text=Tool type
pos=717,410
text=Serial number
pos=717,446
text=Model
pos=717,482
text=Capacity
pos=717,518
text=Tolerance
pos=717,554
text=Readings per point
pos=1334,410
text=Calibrated on
pos=1334,446
text=Issued on
pos=1334,482
text=Calibration device
pos=1334,518
text=Transducer
pos=1334,554
text=Temperature
setfont=1,8
pos=300,410
limittext=405,%custname~
pos=300,446
wordwraptext=405:3,%custaddress~
pos=300,554
limittext=405,%tooltype~
pos=977,410
limittext=350,%toolserial~
pos=977,446
limittext=350,%toolmodelnumber~
pos=977,482
limittext=350,%capacity~ %units~
pos=977,518
limittext=350,-%lowertolerance~ %% / +%uppertolerance~ %%
pos=977,554
limittext=350,%readingsper~
pos=1594,410
limittext=356,%testdate~
pos=1594,446
limittext=356,%printdate~
pos=1594,482
limittext=356,%testermodel~ %testerserial~
pos=1594,518
limittext=356,%transducermodel~ %transducerserial~
pos=1594,554
limittext=356,%temperature~ \u00b0C
line=100,600,1950,600

# Row height and text size from the test points, so that five blocks of ten rows fit the page.
var npt=%npc%
var rh=270/npt
if=(rh>46)
var rh=46
endif=(rh>46)
if=(rh<27)
var rh=27
endif=(rh<27)
var fs=7
if=(rh>31)
var fs=8
endif=(rh>31)
if=(rh>39)
var fs=9
endif=(rh>39)
var ty=fs*353/100
var ty=rh-ty
var ty=ty/2
var hty=fs*353/100
var hty=30-hty
var hty=hty/2

# Columns: No., Target, Min and Max (unless hidden), Setting (with settings), one column per
# reading. Edges xs1 to xs3 and xr, and re1 to re9 between the readings.
var np=%readingsper%
if=(np<1)
var np=1
endif=(np<1)
if=(np>10)
var np=10
endif=(np>10)
var xpt=130
var xr=160
var xs1=160
var xs2=160
if=Has_SetMinMax
var xset=xr+75
var xmin=xr+225
var xmax=xr+375
var xs1=xr+150
var xs2=xr+300
var xr=xr+450
endif=Has_SetMinMax
var xs3=xr
if=Has_Setting
var xsetting=xr+80
var xr=xr+160
endif=Has_Setting
var cw=1950-xr
var cw=cw/np
var re1=xr+cw
var re2=re1+cw
var re3=re2+cw
var re4=re3+cw
var re5=re4+cw
var re6=re5+cw
var re7=re6+cw
var re8=re7+cw
var re9=re8+cw
var hc=cw/2
var xc0=xr+hc
var xc1=re1+hc
var xc2=re2+hc
var xc3=re3+hc
var xc4=re4+hc
var xc5=re5+hc
var xc6=re6+hc
var xc7=re7+hc
var xc8=re8+hc
var xc9=re9+hc
var by=625
var blk=0
"""

# The vertical rules of a table row from y `top` to y `bottom` (variables).
def separators(top, bottom):
    lines = [f"line=100,{top},100,{bottom}", f"line=160,{top},160,{bottom}", "if=Has_SetMinMax",
             f"line=xs1,{top},xs1,{bottom}", f"line=xs2,{top},xs2,{bottom}", "endif=Has_SetMinMax",
             f"line=xs3,{top},xs3,{bottom}", f"line=xr,{top},xr,{bottom}"]
    for k in range(1, 10):
        lines += [f"if=(np>{k})", f"line=re{k},{top},re{k},{bottom}", f"endif=(np>{k})"]
    lines.append(f"line=1950,{top},1950,{bottom}")
    return lines


def cells(y, texts):
    """Centred cells at height y: No., Target/Min/Max, Setting and the readings."""
    lines = ["justify=C", f"pos=xpt,{y}", f"text={texts['no']}", "if=Has_SetMinMax",
             f"pos=xset,{y}", f"text={texts['target']}", f"pos=xmin,{y}", f"text={texts['min']}",
             f"pos=xmax,{y}", f"text={texts['max']}", "endif=Has_SetMinMax", "if=Has_Setting",
             f"pos=xsetting,{y}", f"text={texts['setting']}", "endif=Has_Setting",
             f"pos=xc0,{y}", f"text={texts['reading'](0)}"]
    for k in range(1, 10):
        lines += [f"if=(np>{k})", f"pos=xc{k},{y}", f"text={texts['reading'](k)}", f"endif=(np>{k})"]
    return lines


def block(condition, title):
    out = [f"# ---- {title} ----"]
    if condition != "MainBlock":
        out += ["if=TailBlock", "ifnot=FooterBlock", "var body=0", "endif=FooterBlock", "endif=TailBlock"]
    out += ["if=(body>0)", "var present=0", f"if={condition}", "var present=1", "var blk=blk+1",
            # Heading: result number, calibration text, date, direction, units.
            "var hy=by+4", "setfont=2,9", "justify=L", "pos=100,hy", "text=Result %blk~", "setfont=1,9",
            "pos=330,hy", "limittext=560,%certtext~", "pos=900,hy", "text=Tested %testdate~",
            "if=(%direction~=C)", "pos=1300,hy", "text=Clockwise", "endif=(%direction~=C)",
            "if=(%direction~=A)", "pos=1300,hy", "text=Counter-clockwise", "endif=(%direction~=A)",
            "justify=R", "pos=1950,hy", "text=Torque in %units~",
            # Column titles.
            "var tt=by+36", "var ry=tt+30", "var hy=tt+hty", "setfont=2,fs"]
    out += cells("hy", {"no": "No.", "target": "Target", "min": "Min", "max": "Max", "setting": "Setting",
                        "reading": lambda k: str(k + 1)})
    out += ["line=100,tt,1950,tt", "line=100,ry,1950,ry"]
    out += [f"endif={condition}",
            # One row per test point; the loop moves each pass down by the row height.
            "var ry=by+66", "setfont=1,fs", "justify=C", "loop=0,rh", "if=(present>0)", "ifnot=(%npc~=0)",
            "var pt=loopycount+1", "var ryt=ry+ty", "var rb=ry+rh"]
    out += cells("ryt", {"no": "%pt~", "target": "%torque~", "min": "%min~", "max": "%max~",
                         "setting": "%setting~", "reading": lambda k: f"%value{k}~"})
    out += ["line=100,rb,1950,rb"]
    out += ["endif=(%npc~=0)", "endif=(present>0)", "loop=end",
            # The columns' rules, from the titles to the last row.
            "if=(present>0)", "var tb=npt*rh", "var tb=ry+tb"] + separators("tt", "tb")
    out += ["var by=tb+16", "endif=(present>0)", "endif=(body>0)", ""]
    return out


TAIL = r"""
# ---- Tail: after the last block, on page 1 ----
if=TailBlock
if=(dotail>0)
var t0=by+6
setfont=1,8
justify=L
pos=100,t0
text=Tolerance -%lowertolerance~ %% / +%uppertolerance~ %%
pos=900,t0
text=Expanded uncertainty of measurement %uncertain~ %%
var t1=t0+56
setfont=2,9
pos=100,t1
text=Calibrated by
pos=1000,t1
text=Quality manager
setfont=1,9
pos=380,t1
limittext=580,%inspector~
pos=1280,t1
limittext=670,%qualitymanager~
if=Add_Signature
var t2=t1+120
line=380,t2,900,t2
line=1280,t2,1800,t2
var t3=t2+6
setfont=1,7
pos=380,t3
text=Signature
pos=1280,t3
text=Signature
endif=Add_Signature
var dotail=0
endif=(dotail>0)
endif=TailBlock

if=(%npage~<2)
newpage=now
endif=(%npage~<2)
endif=(%npage~=1)

# ---- Page 2: notes (the footer block) and the optional texts ----
var fy=750
if=FooterBlock
if=(dofooter>0)
setfont=2,11
justify=L
pos=100,420
text=Notes
setfont=1,9
pos=100,480
wordwraptext=1850:2,Target is the torque set at each test point. Min and Max are the limits of the tolerance of -%lowertolerance~ %% and +%uppertolerance~ %% for a tool of type %tooltype~. All torques are in %units~.
pos=100,570
wordwraptext=1850:2,The readings were taken with the calibration device %testermodel~, serial number %testerserial~, certificate %testercert~, and the transducer %transducermodel~, serial number %transducerserial~, certificate %transducercert~.
pos=100,660
wordwraptext=1850:2,The expanded uncertainty of measurement is %uncertain~ %%. The ambient temperature was %temperature~ \u00b0C.
ifnot=(%standard~=)
pos=100,fy
wordwraptext=1850:2,Calibrated in accordance with %standard~.
var fy=fy+90
endif=(%standard~=)
ifnot=(%labnumber~=)
pos=100,fy
text=Laboratory number %labnumber~
var fy=fy+50
endif=(%labnumber~=)
pos=100,fy
text=This certificate may only be reproduced in full.
var fy=fy+90
var dofooter=0
endif=(dofooter>0)
endif=FooterBlock

if=OptBlock
if=(doopt>0)
setfont=2,11
justify=L
pos=100,fy
text=Remarks
var fy=fy+60
setfont=1,9
pos=100,fy
wordwraptext=1850:40,%opttext~
var doopt=0
endif=(doopt>0)
endif=OptBlock
"""


def main():
    lines = HEADER.strip("\n").split("\n") + [""]
    lines += block("MainBlock", "Main result")
    for k in range(1, 5):
        lines += block(f"BlockE{k}", f"Extra result {k}")
    lines += TAIL.strip("\n").split("\n")
    text = "\r\n".join(lines) + "\r\n"
    text = text.replace("\\u00b0", "\u00b0")
    out = pathlib.Path(__file__).with_name("calcert2.txt")
    out.write_bytes(text.encode("cp1252"))


if __name__ == "__main__":
    main()
