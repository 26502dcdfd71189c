# The power series record of generation B, one case a line; expected values the worked
# cases' own.
qrx_record_cli_case(pwb_index_0 "^result 1\n.*m_fSensitivity = 0.200000003\n" PwB edit m_iTechnique=23 m_iSensIndex=0)
qrx_record_cli_case(pwb_sens_0_1 "m_iSensIndex = 0\n.*m_fSensitivity = 0.200000003\n" PwB sens m_fSensitivity=0.1)
qrx_record_cli_case(pwb_sens_0_01 "m_iSensIndex = 1\n.*m_fSensitivity = 0.00999999978\n" PwB sens m_fSensitivity=0.01)
# Chronocoulometry lists the power scale: list 2, no charge ranges.
qrx_record_cli_case(pwb_cc_list "class CCcWkC\n.*given m_iSensScaleSet = 2\n" PwB edit m_iTechnique=5)
qrx_record_cli_case(pwb_cv_list "class CCvSm00C\n.*given m_nSensLadder = 2\n" PwB edit)
qrx_record_cli_case(pwb_ssf_list "class CSsf\n.*given m_bPowerSensScale = 1\n" PwB edit m_iTechnique=27)
# No microbalance technique.
qrx_record_cli_case(pwb_no_qcm "^result 1\n" PwB edit m_iTechnique=30)
# Warning 24 with automatic sensitivity; with no flag the ladder keeps 0.2 mV at 0.001 V/s.
qrx_record_cli_case(pwb_cv_warning_24 "^beep\nbox Warning: Minimum sample interval 0.001V, if EQCM or Auxiliary channel enabled or Auto sensitivity.\nm_bAutoSens = 1\n.*m_fSampleInterval = 0.00100000005\n" PwB check m_bAutoSens=1 m_fSampleInterval=0.0002 m_fHighE=0.5 m_fLowE=-0.5)
qrx_record_cli_case(pwb_cv_no_flag "^m_bAutoSens = 0\n.*m_fSampleInterval = 0.000199999995\n" PwB check m_fScanRate=0.001 m_fSampleInterval=0.0002 m_fHighE=0.5 m_fLowE=-0.5)
qrx_record_cli_case(pwb_cv_no_flag_fast "^beep\nbox Warning: Minimum sample interval 0.001V when scan rate.*m_fSampleInterval = 0.00100000005\n" PwB check m_fScanRate=0.01 m_fSampleInterval=0.0002 m_fHighE=0.5 m_fLowE=-0.5)
# Cancel at 1 V/s: neither automatic sensitivity nor auxiliary recording.
qrx_record_cli_case(pwb_cv_cancel_fast "result 0\nm_bAutoSens = 0\n.*m_bAuxRecording = 0\n" PwB edit m_fScanRate=1 m_bAutoSens=1 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(pwb_step_budget "^box Warning: Too many data points.*m_fSampleInterval = 0.00400000019\n" PwB check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001)
qrx_record_cli_case(pwb_step_zero_interval "m_fSampleInterval = 0.0031999" PwB check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0)
