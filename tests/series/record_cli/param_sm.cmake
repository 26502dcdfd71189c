# The scanning-probe series records (Sm, SmB) through qrx-record-cli: one case a line, each
# expected value worked out by hand from the record's rules (single-precision values printed
# with %.9g). A check whose output starts with a field shows no box; a warning's box comes
# right before the fields when it is the only one.

# --- Sm: the Two-Channel flag picks the second class of the seven pairs, and nothing else.
qrx_record_cli_case(sm_cv_one_channel "^class CCvSm00\n" Sm edit --dialog cancel)
qrx_record_cli_case(sm_cv_two_channel "^class CCvSm02\n.*given m_bSwapElectrodes = 0\n" Sm edit m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_cc_flag_unchanged "^class CCcSm\n" Sm edit m_iTechnique=5 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_be_flag_unchanged "^class CBeSm\n" Sm edit m_iTechnique=12 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_secm_flag_unchanged "^class CSecmSm\n" Sm edit m_iTechnique=23 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_pac_flag_unchanged "^class CPacSm\n" Sm edit m_iTechnique=24 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_psc_flag_unchanged "^class CPxcSm\n" Sm edit m_iTechnique=25 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(sm_spc_flag_unchanged "^class CScSm\n" Sm edit m_iTechnique=34 m_bTwoChannel=1 --dialog cancel)
# --- Sm edits: whole counts, the scales list, the index after OK, the refused ids.
qrx_record_cli_case(sm_segments_whole "given m_nSegments = 2\n.*result 1\n.*m_fCycles = 2\nm_fSegments = 2\n" Sm edit m_fSegments=2.9)
qrx_record_cli_case(sm_scales_entry "given m_nScales = 2\n.*result 1\n.*m_iScalesDuringRun = 1\n" Sm edit m_iTechnique=11 --dialog ok m_nScales=0)
qrx_record_cli_case(sm_index4_after_edit "result 1\n.*m_fSensitivity = 1.00000001e-007\n" Sm edit)
qrx_record_cli_case(sm_index12_keeps "result 1\n.*m_fSensitivity = 3.00000011e-006\n" Sm edit m_iSensIndex=12 m_fSensitivity=3e-6)
qrx_record_cli_case(sm_cancel_keeps_value "result 0\n.*m_fSensitivity = 9.99999997e-007\n" Sm edit --dialog cancel)
qrx_record_cli_case(sm_invalid_31 "^box [^\n]*: Invalid technique ID = 31\\.\n\n[^\n]+\nresult 1\n.*m_fSensitivity = 1.00000001e-007\n" Sm edit m_iTechnique=31)
qrx_record_cli_case(sm_invalid_2 "^box [^\n]*: Invalid technique ID = 2\\.\n\n[^\n]+\nresult 1\n" Sm edit m_iTechnique=2)
# --- Sm sensitivity ladder: half-way thresholds.
qrx_record_cli_case(sm_sens_2ua "m_iSensIndex = 3\n.*m_fSensitivity = 9.99999997e-007\n" Sm sens m_fSensitivity=2e-6)
qrx_record_cli_case(sm_sens_0_6ma "m_iSensIndex = 0\n.*m_fSensitivity = 0.00100000005\n" Sm sens m_fSensitivity=0.0006)
qrx_record_cli_case(sm_sens_below_last "m_iSensIndex = 4\n.*m_fSensitivity = 2.99999988e-013\n" Sm sens m_fSensitivity=3e-13)
qrx_record_cli_case(sm_sens2_2ua "m_iSensIndex2 = 3\n.*m_fSensitivity2 = 9.99999997e-007\n" Sm sens2 m_fSensitivity2=2e-6)
# --- Sm checks: the window and polarity.
qrx_record_cli_case(sm_cv_high_to_init "^m_bTwoChannel.*m_fHighE = 0.5\nm_fLowE = -0.300000012\n.*m_fInitPolarity = 0\n" Sm check m_fInitE=0.5 m_fHighE=0.2 m_fLowE=-0.3 m_fInitPolarity=1)
qrx_record_cli_case(sm_cv_low_at_init "m_fInitPolarity = 1\n" Sm check m_fInitE=-0.3 m_fHighE=0.2 m_fLowE=-0.3)
qrx_record_cli_case(sm_lsv_window "m_fHighE = 0.400000006\nm_fLowE = -0.100000001\n.*m_fInitPolarity = 0\n" Sm check m_iTechnique=1 m_fInitE=0.4 m_fFinalE=-0.1 m_fInitPolarity=1)
# --- Sm checks: sweep sample intervals.
qrx_record_cli_case(sm_cv_interval_0_3mv "m_fSampleInterval = 0.000500000024\n" Sm check m_fSampleInterval=0.0003)
qrx_record_cli_case(sm_cv_interval_0_15mv "m_fSampleInterval = 0.000199999995\n" Sm check m_fSampleInterval=0.00015)
qrx_record_cli_case(sm_cv_interval_0_4uv "m_fSampleInterval = 4.00000005e-007\n" Sm check m_fSampleInterval=4e-7)
qrx_record_cli_case(sm_cv_interval_4_2mv "m_fSampleInterval = 0.00400000019\n" Sm check m_fSampleInterval=0.0042)
# --- Sm checks: chronoamperometry widths, quiet time.
qrx_record_cli_case(sm_ca_width_12_3ms "m_fPulseWidth = 0.0120000001\n" Sm check m_iTechnique=4 m_fPulseWidth=0.0123)
qrx_record_cli_case(sm_ca_width_12_345 "m_fPulseWidth = 12.3000002\n" Sm check m_iTechnique=4 m_fPulseWidth=12.345)
qrx_record_cli_case(sm_ca_width_150_7 "m_fPulseWidth = 150\n" Sm check m_iTechnique=4 m_fPulseWidth=150.7)
qrx_record_cli_case(sm_quiet_0_05 "m_fQuietTime = 0\n" Sm check m_fQuietTime=0.05)
qrx_record_cli_case(sm_quiet_0_09 "m_fQuietTime = 0.100000001\n" Sm check m_fQuietTime=0.09)
# --- Sm checks: two electrodes, the differential scan.
qrx_record_cli_case(sm_dpv_two_channel "^beep\nbox Warning: Minimum 0.1 sec pulse width for two channel measurement\\.\nm_bTwoChannel.*m_fPulseWidth = 0.100000001\nm_fPulseWidth2 = 0.25\nm_fSampleWidth = 0.0333333351\nm_fRunTime = 400\nm_fPulsePeriod = 0.200000003\n" Sm check m_iTechnique=6 m_bElectrodeOn2=1 m_fPulseWidth=0.05 m_fPulsePeriod=0.2)
qrx_record_cli_case(sm_swv_two_channel_40hz "^beep\nbox Warning: Maximum 20 Hz for two channel measurement\\.\nm_bTwoChannel.*m_fFrequency = 20\n" Sm check m_iTechnique=8 m_bElectrodeOn2=1 m_fFrequency=40)
qrx_record_cli_case(sm_swv_one_channel_40hz "^m_bTwoChannel.*m_fFrequency = 40\n" Sm check m_iTechnique=8 m_fFrequency=40)
qrx_record_cli_case(sm_cv_diff_scan "^beep\nbox Warning: Maximum 0.25V/s scan rate for differential CV scan\\.\nm_bTwoChannel.*m_fScanRate = 0.25\n" Sm check m_bDiffScan2=1 m_fScanRate=0.5)
# --- Sm checks: the probe grid and the scan curve's travel.
qrx_record_cli_case(sm_secm_grid_4um "^m_bTwoChannel = 0\n.*m_fIncrDist = 4\n" Sm check m_iTechnique=23 m_fXDistance=1500 m_fYDistance=100 m_fIncrDist=1)
qrx_record_cli_case(sm_secm_few_x "^beep\nbox Warning: Minimum 2 points needed for X direction\\.\nPlease readjust distance or increment\\.\nm_bTwoChannel.*m_fIncrDist = 1\n" Sm check m_iTechnique=23 m_fXDistance=1 m_fYDistance=100 m_fIncrDist=1)
qrx_record_cli_case(sm_spc_few_x_and_y "^beep\nbox Warning: Minimum 2 points needed for X direction\\.\nPlease readjust distance or increment\\.\nbeep\nbox Warning: Minimum 2 points needed for Y direction\\.\nPlease readjust distance or increment\\.\nm_bTwoChannel" Sm check m_iTechnique=34 m_fXDistance=1 m_fYDistance=0 m_fIncrDist=1)
qrx_record_cli_case(sm_secm_zero_incr "^m_bTwoChannel = 0\n.*m_fIncrDist = 0\n" Sm check m_iTechnique=23 m_fXDistance=1000)
qrx_record_cli_case(sm_psc_zero_travel "^beep\nbox Warning: Distance can not be zero\\.\nPlease readjust distance\\.\nm_bTwoChannel.*m_fXDistance = 1\n" Sm check m_iTechnique=25 m_fXDistance=0)

# --- SmB: the eight pairs; two-channel triple pulse holds electrode 2 in Substrate E2.
qrx_record_cli_case(smb_tpa_two_channel "^class CTpaSm02B\n.*given m_fSubstrateE2 = 0.300000012\n" SmB edit m_iTechnique=19 m_bTwoChannel=1 m_fSubstrateE2=0.3 --dialog cancel)
qrx_record_cli_case(smb_tpa_one_channel "^class CTpaSmB\n" SmB edit m_iTechnique=19 --dialog cancel)
qrx_record_cli_case(smb_cv_two_channel "^class CCvSm02B\n.*given m_bE2DiffScan = 0\n" SmB edit m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smb_invalid_14 "^box [^\n]*: Invalid technique ID = 14\\.\n\n[^\n]+\nresult 1\n" SmB edit m_iTechnique=14)
# --- SmB: chronocoulometry's charge ranges.
qrx_record_cli_case(smb_cc_index11_edit "result 1\n.*m_iSensIndex = 11\n.*m_fSensitivity = 1.00000001e-007\n" SmB edit m_iTechnique=5 m_iSensIndex=11)
qrx_record_cli_case(smb_cc_index11_sens "m_iSensIndex = 11\n.*m_fSensitivity = 1.00000001e-007\n" SmB sens m_iTechnique=5 m_iSensIndex=11 m_fSensitivity=1e-7)
qrx_record_cli_case(smb_ca_index11_edit "result 1\n.*m_iSensIndex = 11\n.*m_fSensitivity = 1.00000001e-007\n" SmB edit m_iTechnique=4 m_iSensIndex=11)
qrx_record_cli_case(smb_ca_index11_sens "m_iSensIndex = 4\n.*m_fSensitivity = 1.00000001e-007\n" SmB sens m_iTechnique=4 m_iSensIndex=11 m_fSensitivity=1e-7)
# --- SmB: auxiliary recording needs a long enough interval, before the dialog and after OK.
qrx_record_cli_case(smb_ca_aux_before "given m_bAuxSignal = 0\n.*result 0\n.*m_bAuxRecording = 0\n" SmB edit m_iTechnique=4 m_fSampleInterval=0.002 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(smb_it_aux_after "given m_bAuxSignal = 0\n.*result 1\n.*m_bAuxRecording = 0\n" SmB edit m_iTechnique=11 m_fSampleInterval=0.004 --dialog ok m_bAuxSignal=1)
qrx_record_cli_case(smb_cp_aux_kept "given m_bAuxSignal = 1\n.*result 0\n.*m_bAuxRecording = 1\n" SmB edit m_iTechnique=15 m_fSampleInterval=0.0005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(smb_psa_current_positive "given m_fStripCurrent = 1.99999999e-006\n.*result 0\n.*m_fCathodicCurrent = 1.99999999e-006\n" SmB edit m_iTechnique=16 m_fCathodicCurrent=-2e-6 --dialog cancel)
# --- SmB checks: sweeps with the second electrode, swap, auxiliary channel (boxes in order).
qrx_record_cli_case(smb_cv_25vs_diff "^beep\nbox Warning: Maximum 20 V/s for two channel measurement\\.\nm_bTwoChannel.*m_fScanRate = 20\n" SmB check m_bDiffScan2=1 m_fScanRate=25)
qrx_record_cli_case(smb_cv_25vs_diff_swap "^beep\nbox Warning: Maximum 20 V/s for two channel measurement\\.\nbeep\nbox Warning: Scan rate must be less than 0.25V/s for electrode swap\\.\nm_bTwoChannel.*m_bSwapElectrodes = 0\n.*m_fScanRate = 20\n" SmB check m_bDiffScan2=1 m_bSwapElectrodes=1 m_fScanRate=25)
qrx_record_cli_case(smb_lsv_three_boxes "^beep\nbox Warning: Maximum 20 V/s[^\n]*\nbeep\nbox Warning: Scan rate must be less[^\n]*\nbeep\nbox Warning: No auxiliary channel when two current channels are turned on\\.\nm_bTwoChannel" SmB check m_iTechnique=1 m_bElectrodeOn2=1 m_bSwapElectrodes=1 m_bAuxRecording=1 m_fScanRate=25)
# --- SmB checks: grids of the techniques.
qrx_record_cli_case(smb_scv_incr "m_fIncrE = 0.000199999995\n" SmB check m_iTechnique=2 m_fIncrE=0.00037)
qrx_record_cli_case(smb_it_interval "m_fSampleInterval = 1\n" SmB check m_iTechnique=11 m_fRunTime=10 m_fSampleInterval=2)
qrx_record_cli_case(smb_imp_equal_100hz "m_fLowFreq = 100\nm_fHighFreq = 1000\n" SmB check m_iTechnique=14 m_fHighFreq=100 m_fLowFreq=100)
qrx_record_cli_case(smb_imp_5khz "m_fLowFreq = 100\nm_fHighFreq = 10000\n" SmB check m_iTechnique=14 m_fHighFreq=5000 m_fLowFreq=100)
qrx_record_cli_case(smb_impt_1hz "m_fSampleInterval = 10\n.*m_fRunTime = 100\n" SmB check m_iTechnique=17 m_fFrequency=1 m_fBandCycles[0]=10 m_fSampleInterval=2 m_fRunTime=50)
qrx_record_cli_case(smb_impt_zero_hz "m_fSampleInterval = 2\n.*m_fRunTime = 50\n.*m_fFrequency = 0\n" SmB check m_iTechnique=17 m_fFrequency=0 m_fSampleInterval=2 m_fRunTime=50)
qrx_record_cli_case(smb_be_hundredths "m_fSampleInterval = 0.0199999996\n" SmB check m_iTechnique=12 m_fSampleInterval=0.016)
qrx_record_cli_case(sm_be_tenths "m_fSampleInterval = 0.200000003\n" Sm check m_iTechnique=12 m_fSampleInterval=0.16)
# --- SmB checks: the probe.
qrx_record_cli_case(smb_psc_z_constant_current "^beep\nbox Warning: No constant current mode for Z scan\\. Automatically changed to Amperometric mode\\.\nm_bTwoChannel.*m_iProbeMode = 0\n" SmB check m_iTechnique=25 m_iScanAxis=2 m_iProbeMode=2 m_fXDistance=10)
qrx_record_cli_case(smb_secm_potentiometry_i2 "^beep\nbox Warning: No 2nd channel available for potentiometric mode\\.\nm_bTwoChannel = 0\nm_bElectrodeOn2 = 0\nm_bI2On = 0\n.*m_bHighResolutionAdc = 1\n" SmB check m_iTechnique=23 m_iProbeMode=1 m_bI2On=1 m_fIncrDist=1 m_fXDistance=100 m_fYDistance=100)
qrx_record_cli_case(smb_secm_constant_current_e2 "^beep\nbox Warning: No 2nd channel available for constant current mode\\.\nm_bTwoChannel = 0\nm_bElectrodeOn2 = 0\nm_bI2On = 0\n.*m_bHighResolutionAdc = 0\n" SmB check m_iTechnique=23 m_iProbeMode=2 m_bElectrodeOn2=1 m_fIncrDist=1 m_fXDistance=100 m_fYDistance=100)
qrx_record_cli_case(smb_secm_zero_incr "^m_bTwoChannel = 0\n.*m_fIncrDist = 0\n" SmB check m_iTechnique=23 m_fIncrDist=0 m_fXDistance=1000)
