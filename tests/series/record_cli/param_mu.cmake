# qrx-record-cli cases of the multi-channel records of series Mu (first generation and
# generation A): one case per line, each expected value the worked case's own.

# ---- First generation: the electrodes in use and the simultaneous readjustment.
# No electrode on: electrode 1 is switched on, one warning, nothing readjusted.
qrx_record_cli_case(mu_no_channel
  "^beep\nbox Warning: At least one channel needs to be selected.\nm_bElectrodeOn = 1\n.*m_fScanRate = 30\n"
  Mu check m_bElectrodeOn=0 m_fScanRate=30)
# An electrode that follows electrode 1 counts though its own switch is off: two channels.
qrx_record_cli_case(mu_follower_counts
  "^beep\nbox Warning: Scan rate readjusted for multichannel measurements.\n.*m_fScanRate = 2.4000001\n"
  Mu check m_bScan3=1 m_fScanRate=3)
# 5 / 2 as a single-precision step of 0.1 gives 2.4, not 2.5; a product of exactly 5 stays.
qrx_record_cli_case(mu_cv_two_channels "^beep\nbox Warning: Scan rate readjusted.*m_fScanRate = 2.4000001\n"
  Mu check m_bElectrodeOn2=1 m_fScanRate=3)
qrx_record_cli_case(mu_cv_product_five "^m_bElectrodeOn = 1\n.*m_fScanRate = 2.5\n" Mu check m_bElectrodeOn2=1 m_fScanRate=2.5)
qrx_record_cli_case(mu_cv_sequential "^m_bElectrodeOn = 1\n.*m_fScanRate = 3\n"
  Mu check m_bElectrodeOn2=1 m_bElectrodeOn8=1 m_iScanMode=1 m_fScanRate=3)
qrx_record_cli_case(mu_ca_eight_channels
  "^beep\nbox Warning: Sampling interval readjusted for multichannel measurements.\n.*m_fSampleInterval = 0.00200000009\n"
  Mu check m_iTechnique=4 m_bElectrodeOn2=1 m_bElectrodeOn3=1 m_bElectrodeOn4=1 m_bElectrodeOn5=1 m_bElectrodeOn6=1
  m_bElectrodeOn7=1 m_bElectrodeOn8=1 m_fSampleInterval=0.001)
# CA at 0.1 ms with n = 2..8 simultaneous electrodes.
set(mu_ca_intervals 2 0.000500000024 3 0.00100000005 4 0.00100000005 5 0.00100000005 6 0.00150000001 7 0.00150000001
    8 0.00200000009)
while(mu_ca_intervals)
  list(POP_FRONT mu_ca_intervals n expected)
  set(electrodes "")
  foreach(k RANGE 2 ${n})
    list(APPEND electrodes m_bElectrodeOn${k}=1)
  endforeach()
  qrx_record_cli_case(mu_ca_interval_n${n} "m_fSampleInterval = ${expected}\n"
    Mu check m_iTechnique=4 m_fSampleInterval=0.0001 ${electrodes})
endwhile()
# The linear sweep dialog takes 100 V/s; the record keeps 10.
qrx_record_cli_case(mu_lsv_clamp "dialog 1\nresult 1\n.*m_fScanRate = 10\n" Mu edit m_iTechnique=1 --dialog ok m_fScanRate=100)
qrx_record_cli_case(mu_cv_clamp_exact "m_fScanRate = 10\n" Mu edit m_iTechnique=0 --dialog ok m_fScanRate=10)
qrx_record_cli_case(mu_ca_clamps "m_fSampleInterval = 1.99999995e-005\n.*m_fPulseWidth = 0.000199999995\n"
  Mu edit m_iTechnique=4 --dialog ok m_fSampleInterval=0.00001 m_fPulseWidth=0.0001)
qrx_record_cli_case(mu_cc_width_clamp "m_fPulseWidth = 0.00100000005\n" Mu edit m_iTechnique=5 --dialog ok m_fPulseWidth=0.0005)
# The chronoamperometry pulse-width ladder.
set(mu_widths 0.00234 0.00230000005 0.0127 0.0125000002 15.55 15.5 0.0123 0.0120000001 123.7 123)
while(mu_widths)
  list(POP_FRONT mu_widths width expected)
  qrx_record_cli_case(mu_ca_width_${width} "m_fPulseWidth = ${expected}\n" Mu check m_iTechnique=4 m_fPulseWidth=${width})
endwhile()
qrx_record_cli_case(mu_tpa_increment "m_fIncrE = -0.0120000001\n" Mu check m_iTechnique=19 m_fIncrE=-0.0123)
# Electrode 2's potential: element 1, or element 7 in the step techniques.
qrx_record_cli_case(mu_ssf_potential_two "class CSsfMu\n.*given m_fElectrodeE = 0.25 .*given m_fStepE = 0 0.5 "
  Mu edit m_iTechnique=27 m_fStepE[1]=0.5 m_fStepE[7]=0.25 --dialog cancel)
qrx_record_cli_case(mu_step_potential_two "class CStepMu\n.*given m_fElecE = 0.25 "
  Mu edit m_iTechnique=29 m_fStepE[1]=0.5 m_fStepE[7]=0.25 --dialog cancel)
qrx_record_cli_case(mu_cv_potential_two "class CCvMu\n.*given m_fElectrodeE = 0.5 "
  Mu edit m_iTechnique=0 m_fStepE[1]=0.5 m_fStepE[7]=0.25 --dialog cancel)
# The ladder's first threshold lies just above 0.0005 A/V; every channel has it.
qrx_record_cli_case(mu_sens_half_milliamp "m_iSensIndex = 1\n.*m_fSensitivity = 9.99999975e-005\n" Mu sens m_fSensitivity=0.0005)
qrx_record_cli_case(mu_sens_too_small "m_iSensIndex8 = 3\n.*m_fSensitivity8 = 1.00000001e-010\n" Mu sens8 m_fSensitivity8=1e-10)
qrx_record_cli_case(mu_sens3 "m_iSensIndex3 = 0\n.*m_fSensitivity3 = 0.00100000005\n" Mu sens3 m_fSensitivity3=0.0006)
qrx_record_cli_case(mu_no_channel_nine "no operation sens9" Mu sens9)
# Electrode 6's combo fills slot 5 of the chronoamperometry dialog, electrode 7's slot 4.
qrx_record_cli_case(mu_ca_sens_slots "given m_nElecSens = 0 1 2 3 5 4 6\n"
  Mu edit m_iTechnique=4 m_iSensIndex2=0 m_iSensIndex3=1 m_iSensIndex4=2 m_iSensIndex5=3 m_iSensIndex6=4
  m_iSensIndex7=5 m_iSensIndex8=6 --dialog cancel)

# ---- Generation A.
qrx_record_cli_case(mua_cv_two_channels "^beep\nbox Warning: Scan rate readjusted.*m_fScanRate = 25\n"
  MuA check m_bElectrodeOn2=1 m_fScanRate=30)
qrx_record_cli_case(mua_cv_one_channel "^m_bElectrodeOn = 1\n.*m_fScanRate = 30\n" MuA check m_fScanRate=30)
qrx_record_cli_case(mua_ca_eight_channels
  "^beep\nbox Warning: Sampling interval readjusted for multichannel measurements.\nbeep\nbox Warning: CA pulse width readjusted for minimum 10 point.\nm_b.*m_fSampleInterval = 9.99999975e-005\n.*m_fPulseWidth = 0.00100000005\n"
  MuA check m_iTechnique=4 m_bElectrodeOn2=1 m_bElectrodeOn3=1 m_bElectrodeOn4=1 m_bElectrodeOn5=1 m_bElectrodeOn6=1
  m_bElectrodeOn7=1 m_bElectrodeOn8=1 m_fSampleInterval=0.00005 m_fPulseWidth=0.0005)
qrx_record_cli_case(mua_cc_eight_channels
  "^beep\nbox Warning: Sampling interval readjusted.*\nbeep\nbox Warning: CC pulse width readjusted for minimum 100 point.\nm_b.*m_fPulseWidth = 0.00999999978\n"
  MuA check m_iTechnique=5 m_bElectrodeOn2=1 m_bElectrodeOn3=1 m_bElectrodeOn4=1 m_bElectrodeOn5=1 m_bElectrodeOn6=1
  m_bElectrodeOn7=1 m_bElectrodeOn8=1 m_fSampleInterval=0.00005 m_fPulseWidth=0.0005)
qrx_record_cli_case(mua_acv_1251 "^beep\nbox Warning: Frequency readjusted for multichannel measurements.\n.*m_fFrequency = 1250\n"
  MuA check m_iTechnique=9 m_bElectrodeOn2=1 m_fFrequency=1251)
qrx_record_cli_case(mua_acv_1250 "^m_bElectrodeOn = 1\n.*m_fFrequency = 1250\n" MuA check m_iTechnique=9 m_bElectrodeOn2=1 m_fFrequency=1250)
qrx_record_cli_case(mua_ftacv_simultaneous
  "^beep\nbox Warning: Maximum freq = 276 / data set. Frequency is automatically adjusted.\n.*m_fFrequency = 276\n"
  MuA check m_iTechnique=41 m_fFrequency=300)
qrx_record_cli_case(mua_ftacv_sequential "^beep\nbox Warning: Maximum freq.*m_fFrequency = 276\n"
  MuA check m_iTechnique=41 m_iScanMode=1 m_fFrequency=300)
qrx_record_cli_case(mua_shacv_cap "^beep\nbox Warning: Frequency is adjusted to maximum 5000Hz.\nm_b.*m_fFrequency = 5000\n"
  MuA check m_iTechnique=10 m_fFrequency=6000)
qrx_record_cli_case(mua_it_limit_mode_one "^beep\nbox Warning: Sample interval is adjusted to 2e-6s.\n.*m_fSampleInterval = 1.99999999e-006\n"
  MuA check m_iTechnique=11 m_iLimitMode=1 m_fSampleInterval=0.000001)
qrx_record_cli_case(mua_it_limit_mode_two "^m_bElectrodeOn = 1\n.*m_fSampleInterval = 9.99999997e-007\n"
  MuA check m_iTechnique=11 m_fSampleInterval=0.000001)
qrx_record_cli_case(mua_cv_limit_mode_one "^beep\nbox Warning: Scan rate is adjusted to maximum 10000v/s.\n.*m_fScanRate = 10000\n"
  MuA check m_iLimitMode=1 m_fScanRate=20000)
# Enable Final E: three segments ending within 10 mV of the high vertex drop one segment.
qrx_record_cli_case(mua_final_e_drops_segment "m_bEnableFinalE = 0\n.*m_fCycles = 2\nm_fSegments = 2\n"
  MuA check m_bEnableFinalE=1 m_fSegments=3 m_fCycles=3 m_fInitE=0 m_fLowE=-0.2 m_fHighE=0.6 m_fFinalE=0.595)
qrx_record_cli_case(mua_final_e_keeps_segments "m_bEnableFinalE = 1\n.*m_fCycles = 3\nm_fSegments = 3\n"
  MuA check m_bEnableFinalE=1 m_fSegments=3 m_fCycles=3 m_fInitE=0 m_fLowE=-0.2 m_fHighE=0.6 m_fFinalE=0.5)
# DPV: the period grows to twice the width (the first generation halves the width).
qrx_record_cli_case(mua_dpv_period_grows "m_fPulseWidth = 0.0500000007\n.*m_fPulsePeriod = 0.100000001\n"
  MuA check m_iTechnique=6 m_fPulseWidth=0.05 m_fPulsePeriod=0.05 m_fSampleWidth=0.01)
qrx_record_cli_case(mu_dpv_width_halves "m_fPulseWidth = 0.0250000004\n.*m_fPulsePeriod = 0.0500000007\n"
  Mu check m_iTechnique=6 m_fPulseWidth=0.05 m_fPulsePeriod=0.05 m_fSampleWidth=0.01)
qrx_record_cli_case(mua_shacv_caption "class CAcvMuA\n.*given m_bShacvCaption = 1\n" MuA edit m_iTechnique=10 --dialog cancel)

# The worked readjustments of generation A for n electrodes, simultaneous: SWV from 100 kHz,
# A.C. voltammetry in limit modes 1 and 2 and its second harmonic from 100 kHz, FT A.C.
# voltammetry from 1 kHz (any n, one electrode included).
set(mua_worked
  # n  SWV         ACV mode 1  ACV mode 2  SHACV  FTACV
    1  100000      5000        100000      5000   276
    2  12500       1000        1250        625    138
    3  8333.33301  666         833         416    92
    4  6250        500         625         312    69
    5  5000        400         500         250    55
    6  4166.6665   333         416         208    46
    7  3571.42847  285         357         178    39
    8  3125        250         312         156    34)
while(mua_worked)
  list(POP_FRONT mua_worked n swv acv1 acv2 shacv ftacv)
  set(electrodes "")
  if(n GREATER 1)
    foreach(k RANGE 2 ${n})
      list(APPEND electrodes m_bElectrodeOn${k}=1)
    endforeach()
  endif()
  qrx_record_cli_case(mua_worked_swv_n${n} "m_fFrequency = ${swv}\n" MuA check m_iTechnique=8 m_fFrequency=100000 ${electrodes})
  qrx_record_cli_case(mua_worked_acv1_n${n} "m_fFrequency = ${acv1}\n"
    MuA check m_iTechnique=9 m_iLimitMode=1 m_fFrequency=100000 ${electrodes})
  qrx_record_cli_case(mua_worked_acv2_n${n} "m_fFrequency = ${acv2}\n" MuA check m_iTechnique=9 m_fFrequency=100000 ${electrodes})
  qrx_record_cli_case(mua_worked_shacv_n${n} "m_fFrequency = ${shacv}\n" MuA check m_iTechnique=10 m_fFrequency=100000 ${electrodes})
  qrx_record_cli_case(mua_worked_ftacv_n${n} "m_fFrequency = ${ftacv}\n" MuA check m_iTechnique=41 m_fFrequency=1000 ${electrodes})
endwhile()

# The real dialog: the Mu cyclic voltammetry dialog with the record's values.
find_program(XVFB_SERVER Xvfb)
if(XVFB_SERVER)
  add_test(NAME record_cli_mu_show_dialog
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:qrx-record-cli> Mu edit m_bElectrodeOn3=1
                   m_fStepE[2]=0.3 --show --grab ${CMAKE_BINARY_DIR}/test.tmp/record_cli_mu_show_dialog.png)
  set_tests_properties(record_cli_mu_show_dialog PROPERTIES
    PASS_REGULAR_EXPRESSION "class CCvMu\n.*grabbed the dialog\ndialog 2\nresult 0"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QRX_HOME=${CMAKE_BINARY_DIR}/test.tmp/record_cli;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 300)
endif()
