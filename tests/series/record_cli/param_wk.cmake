# The analyzer series records (Wk, WkA) through qrx-record-cli: one case a line, each expected
# value worked out by hand from the record's rules (single-precision values printed with %.9g).

# --- Wk: automatic sensitivity only up to 0.01 V/s, cleared before the dialog (kept on Cancel)
# and again on the values taken back.
qrx_record_cli_case(wk_autosens_fast_cancel "given m_bAutoSens = 0\n.*result 0\nm_bOpenCircuitCleaning = 0\nm_bOpenCircuitCleaning2 = 0\nm_bAutoSens = 0\n" Wk edit m_bAutoSens=1 m_fScanRate=0.05 --dialog cancel)
qrx_record_cli_case(wk_autosens_slow_cancel "given m_bAutoSens = 1\n.*result 0\nm_bOpenCircuitCleaning = 0\nm_bOpenCircuitCleaning2 = 0\nm_bAutoSens = 1\n" Wk edit m_bAutoSens=1 m_fScanRate=0.01 --dialog cancel)
qrx_record_cli_case(wk_autosens_fast_after_ok "result 1\nm_bOpenCircuitCleaning = 0\nm_bOpenCircuitCleaning2 = 0\nm_bAutoSens = 0\n.*m_fCycles = 5\nm_fSegments = 5\n" Wk edit m_fScanRate=0.01 --dialog ok m_bAutoSens=1 m_fScanRate=0.05 m_nSegments=5)
qrx_record_cli_case(wk_lsv_autosens_fast "class CLsvWk\n.*given m_bAutoSens = 0\n" Wk edit m_iTechnique=1 m_bAutoSens=1 m_fScanRate=0.05 --dialog cancel)

# --- Wk checks: the window and polarity.
qrx_record_cli_case(wk_cv_high_to_init "m_fHighE = 0.5\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 0\n" Wk check m_iTechnique=0 m_fInitE=0.5 m_fHighE=0.2 m_fLowE=-0.2 m_fInitPolarity=1)
qrx_record_cli_case(wk_cv_limits_swapped "m_fHighE = 0.600000024\nm_fLowE = 0.200000003\n.*m_fInitPolarity = 1\n" Wk check m_iTechnique=0 m_fInitE=0.5 m_fHighE=0.2 m_fLowE=0.6 m_fInitPolarity=1)
qrx_record_cli_case(wk_lsv_window "m_fHighE = 0.200000003\nm_fLowE = -0.300000012\n.*m_fInitPolarity = 0\n" Wk check m_iTechnique=1 m_fInitE=0.2 m_fFinalE=-0.3 m_fInitPolarity=1)
# --- Wk checks: staircase increments.
qrx_record_cli_case(wk_scv_incr_0_3mv "m_fIncrE = 0.000199999995\n" Wk check m_iTechnique=2 m_fIncrE=0.0003)
qrx_record_cli_case(wk_scv_incr_0_7mv "m_fIncrE = 0.000500000024\n" Wk check m_iTechnique=2 m_fIncrE=0.0007)
qrx_record_cli_case(wk_scv_incr_2_5mv "m_fIncrE = 0.00200000009\n" Wk check m_iTechnique=2 m_fIncrE=0.0025)
# --- Wk checks: chronoamperometry pulse widths.
qrx_record_cli_case(wk_ca_width_3_6ms "m_fPulseWidth = 0.00350000011\n" Wk check m_iTechnique=4 m_fPulseWidth=0.0036)
qrx_record_cli_case(wk_ca_width_0_1234 "m_fPulseWidth = 0.123000003\n" Wk check m_iTechnique=4 m_fPulseWidth=0.1234)
qrx_record_cli_case(wk_ca_width_1_2345 "m_fPulseWidth = 1.23000002\n" Wk check m_iTechnique=4 m_fPulseWidth=1.2345)
qrx_record_cli_case(wk_ca_width_12_345 "m_fPulseWidth = 12.3000002\n" Wk check m_iTechnique=4 m_fPulseWidth=12.345)
qrx_record_cli_case(wk_ca_width_123_45 "m_fPulseWidth = 123\n" Wk check m_iTechnique=4 m_fPulseWidth=123.45)
# --- Wk checks: impedance decades.
qrx_record_cli_case(wk_imp_equal_100hz "m_fLowFreq = 100\nm_fHighFreq = 1000\n" Wk check m_iTechnique=14 m_fHighFreq=100 m_fLowFreq=100)
qrx_record_cli_case(wk_imp_decades "m_fLowFreq = 100\nm_fHighFreq = 10000\n" Wk check m_iTechnique=14 m_fHighFreq=5000 m_fLowFreq=500)
# --- Wk checks: A.C. voltammetry on the 1-2-5 series, a sample period of 2 s below 2.1 Hz.
qrx_record_cli_case(wk_acv_75hz "m_fPulsePeriod = 0.200000003\nm_fAmplitude = 0.0250000004\nm_fFrequency = 50\n" Wk check m_iTechnique=9 m_fFrequency=75)
qrx_record_cli_case(wk_acv_half_hz "m_fPulsePeriod = 2\nm_fAmplitude = 0.0250000004\nm_fFrequency = 1\n" Wk check m_iTechnique=9 m_fFrequency=0.5 m_fPulsePeriod=1)
qrx_record_cli_case(wk_shacv_zero_hz "m_fPulsePeriod = 2\nm_fAmplitude = 0.0250000004\nm_fFrequency = 1\n" Wk check m_iTechnique=10 m_fFrequency=0 m_fPulsePeriod=1)
# --- Wk checks: impedance - time interval from the cycles below 10 Hz, run time ten intervals.
qrx_record_cli_case(wk_impt_1hz "m_fSampleInterval = 10\n.*m_fRunTime = 100\n" Wk check m_iTechnique=17 m_fFrequency=1 m_fBandCycles[0]=10 m_fSampleInterval=3 m_fRunTime=50)
qrx_record_cli_case(wk_impt_zero_hz "m_fSampleInterval = 100000\n.*m_fRunTime = 1000000\n.*m_fFrequency = 9.99999975e-005\n" Wk check m_iTechnique=17 m_fFrequency=0 m_fBandCycles[0]=10 m_fSampleInterval=3 m_fRunTime=50)
# --- Wk checks: differential pulse timing.
qrx_record_cli_case(wk_dpv_timing "m_fPulseWidth = 0.100000001\n.*m_fSampleWidth = 0.0500000007\nm_fRunTime = 400\nm_fPulsePeriod = 0.200000003\n" Wk check m_iTechnique=6 m_fPulsePeriod=0.2 m_fPulseWidth=0.15 m_fSampleWidth=0.2)
# --- Wk sensitivity ladder.
qrx_record_cli_case(wk_sens_0_7ma "m_iSensIndex = 6\n.*m_fSensitivity = 0.00100000005\n" Wk sens m_fSensitivity=0.0007)
qrx_record_cli_case(wk_sens_2ua "m_iSensIndex = 14\n.*m_fSensitivity = 1.99999999e-006\n" Wk sens m_fSensitivity=2e-6)
qrx_record_cli_case(wk_sens_below_last "m_iSensIndex = 15\n.*m_fSensitivity = 9.99999982e-014\n" Wk sens m_fSensitivity=1e-13)
# --- Wk: an id without a dialog returns 1, sets the value of the index and runs the checks.
qrx_record_cli_case(wk_id24_no_dialog "^result 1\n.*m_fHighE = 0.200000003\nm_fLowE = -0.300000012\n.*m_fSensitivity = 9.99999997e-007\n" Wk edit m_iTechnique=24 m_fInitE=0.2 m_fFinalE=-0.3)
qrx_record_cli_case(wk_index_past_end "result 1\n.*m_fSensitivity = 2\n" Wk edit m_iSensIndex=34 --dialog ok)
qrx_record_cli_case(wk_segments_truncated "given m_nSegments = 2\n.*result 1\n.*m_fCycles = 2\nm_fSegments = 2\n" Wk edit m_fSegments=2.7 --dialog ok)

# --- WkA: the sweep option rules.
qrx_record_cli_case(wka_cv_fast_options "given m_bAuxRecord = 0\n.*given m_bHighResAdc = 1\n.*result 1\n.*m_bAuxRecording = 0\n.*m_bHighResolutionAdc = 0\n" WkA edit m_fScanRate=1 m_bAuxRecording=1 m_bHighResolutionAdc=1 --dialog ok)
qrx_record_cli_case(wka_cv_rate_rule "given m_bAutoSens = 0\n" WkA edit m_fScanRate=0.1 m_fSampleInterval=0.001 m_bAutoSens=1 --dialog cancel)
qrx_record_cli_case(wka_cv_rate_rule_slow "given m_bAutoSens = 1\n" WkA edit m_fScanRate=0.01 m_fSampleInterval=0.001 m_bAutoSens=1 --dialog cancel)
qrx_record_cli_case(wka_lsv_aux_0_3 "given m_bAuxRecord = 1\n" WkA edit m_iTechnique=1 m_fScanRate=0.3 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(wka_lsv_aux_0_6 "given m_bAuxRecord = 0\n" WkA edit m_iTechnique=1 m_fScanRate=0.6 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(wka_cv_aux_interval "given m_fSampleInterval = 0.00100000005\n.*result 0\n.*m_fSampleInterval = 0.00100000005\n" WkA edit m_fScanRate=0.1 m_fSampleInterval=0.0005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(wka_ca_interval_rule "given m_bAuxSignal = 0\n" WkA edit m_iTechnique=4 m_fSampleInterval=0.005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(wka_cp_interval_rule "given m_bAuxSignal = 1\n" WkA edit m_iTechnique=15 m_fSampleInterval=0.005 m_bAuxRecording=1 --dialog cancel)
# The stripping current is made positive before the dialog, and stays so after Cancel.
qrx_record_cli_case(wka_psa_current "given m_fStripCurrent = 0.00100000005\n.*result 0\n.*m_fCathodicCurrent = 0.00100000005\n" WkA edit m_iTechnique=16 m_fCathodicCurrent=-0.001 --dialog cancel)
# --- WkA checks: the sweep interval ladder below 1 mV.
qrx_record_cli_case(wka_si_0_3mv "m_fSampleInterval = 0.000500000024\n" WkA check m_iTechnique=0 m_fSampleInterval=0.0003)
qrx_record_cli_case(wka_si_0_15mv "m_fSampleInterval = 0.000199999995\n" WkA check m_iTechnique=0 m_fSampleInterval=0.00015)
qrx_record_cli_case(wka_si_0_4uv "m_fSampleInterval = 4.00000005e-007\n" WkA check m_iTechnique=1 m_fSampleInterval=4e-7)
# --- WkA checks: special steps (262144 / 3 sampled steps = 87381 cycles).
qrx_record_cli_case(wka_special_steps "m_fCycles = 87381\n.*m_fStepTime\\[0\\] = 0\n.*m_fSweepScanRate\\[1\\] = 0.5\n.*m_fSweepScanRate\\[3\\] = 0.100000001\n.*m_fSweepScanRate\\[5\\] = 0.295000017\n" WkA check m_iTechnique=31 m_fCycles=1e6 m_fStepTime[0]=0.005 m_fStepTime[1]=1 m_fStepTime[2]=0 m_fStepTime[3]=2 m_fStepTime[4]=0.5 m_fStepTime[5]=0.3 m_fSweepScanRate[1]=0.5 m_fSweepScanRate[3]=0.1 m_fSweepScanRate[5]=0.3 --env dataLength=262144)
# --- WkA checks: only the second harmonic goes to the 1-2-5 series; below 1 Hz it stays.
qrx_record_cli_case(wka_acv_75hz "m_fFrequency = 75\n" WkA check m_iTechnique=9 m_fFrequency=75)
qrx_record_cli_case(wka_shacv_75hz "m_fFrequency = 50\n" WkA check m_iTechnique=10 m_fFrequency=75)
qrx_record_cli_case(wka_shacv_half_hz "m_fPulsePeriod = 2\nm_fAmplitude = 0.0250000004\nm_fFrequency = 0.5\n" WkA check m_iTechnique=10 m_fFrequency=0.5 m_fPulsePeriod=1)

# The real dialog under an X server: cyclic voltammetry opens CCvWk with the record's values;
# its picture is saved and it closes as Cancel.
find_program(XVFB_SERVER Xvfb)
if(XVFB_SERVER)
  add_test(NAME record_cli_wk_show_dialog
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:qrx-record-cli> Wk edit m_fInitE=0.25
                   m_fHighE=0.8 m_fScanRate=0.05 --show --grab ${CMAKE_BINARY_DIR}/test.tmp/record_cli_wk_show_dialog.png)
  set_tests_properties(record_cli_wk_show_dialog PROPERTIES
    PASS_REGULAR_EXPRESSION "class CCvWk\n.*given m_fHighE = 0.800000012\n.*grabbed the dialog\ndialog 2\nresult 0"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QRX_HOME=${CMAKE_BINARY_DIR}/test.tmp/record_cli;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 300)
endif()
